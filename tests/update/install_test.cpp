// Installing an update: the executable is replaced whole with mode 0755, a failed write keeps the
// old one and leaves no stray file, and nothing is written unless the signature holds.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "support/temp_home.hpp"
#include "update/minisign_fixture.hpp"
#include "update/update_install.hpp"
#include "update/updater.hpp"

namespace nalvo::testing {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kExecutableMode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec;

class InstallUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(executable(), "old executable");
    fs::permissions(executable(), fs::perms::owner_read | fs::perms::owner_write);
  }
  fs::path folder() const { return home_.path() / "app"; }
  fs::path executable() const { return folder() / "nalvo"; }
  std::vector<std::string> names_in_folder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename().string());
    return names;
  }
  update::UpdateSettings settings() const {
    return {"https://updates.example/updater/latest.json", signer_.public_key_setting()};
  }
  update::OfferedUpdate offered(const std::string& signature) const {
    return {"0.2.0", "", "", "https://updates.example/nalvo", signature};
  }

  TempHome home_;
  MinisignSigner signer_;
};

TEST_F(InstallUpdate, ReplacesTheExecutableWholeWithMode0755) {
  Status installed = update::install_executable(executable(), "new executable");
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(read_file(executable()), "new executable");
  EXPECT_EQ(fs::status(executable()).permissions(), kExecutableMode);
  EXPECT_EQ(names_in_folder(), std::vector<std::string>{"nalvo"});
}

TEST_F(InstallUpdate, ReplacesTheFileBehindASymbolicLink) {
  fs::create_symlink(executable(), folder() / "nalvo-link");
  Status installed = update::install_executable(folder() / "nalvo-link", "new executable");
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_TRUE(fs::is_symlink(folder() / "nalvo-link"));
  EXPECT_EQ(read_file(executable()), "new executable");
}

TEST_F(InstallUpdate, AFailedWriteKeepsTheOldExecutableAndLeavesNoTemporaryFile) {
  // A file-size limit makes the write fail part-way, as a full disk would.
  auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Status installed = update::install_executable(executable(), std::string(64 * 1024, 'n'));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "falha ao instalar a atualização: File too large");
  EXPECT_EQ(read_file(executable()), "old executable");
  EXPECT_EQ(names_in_folder(), std::vector<std::string>{"nalvo"});
}

TEST_F(InstallUpdate, AFailedRenameKeepsWhatIsThereAndLeavesNoTemporaryFile) {
  fs::path occupied = folder() / "busy";
  fs::create_directories(occupied / "inside");
  Status installed = update::install_executable(occupied, "new executable");
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "falha ao instalar a atualização: Is a directory");
  EXPECT_TRUE(fs::is_directory(occupied / "inside"));
  EXPECT_EQ(names_in_folder().size(), 2u);
}

TEST_F(InstallUpdate, AMissingFolderIsAnError) {
  Status installed = update::install_executable(folder() / "gone" / "nalvo", "new executable");
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "falha ao instalar a atualização: No such file or directory");
}

TEST_F(InstallUpdate, InstallsASignedPackage) {
  Status installed = update::install_update(settings(), offered(signer_.signature_setting("new executable")),
                                            "new executable", executable());
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(read_file(executable()), "new executable");
}

TEST_F(InstallUpdate, NeverWritesAPackageWhoseSignatureFails) {
  Status installed = update::install_update(settings(), offered(signer_.signature_setting("new executable")),
                                            "evil executable", executable());
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "assinatura do pacote de atualização não confere");
  EXPECT_EQ(read_file(executable()), "old executable");
  EXPECT_EQ(names_in_folder(), std::vector<std::string>{"nalvo"});
}

TEST_F(InstallUpdate, RefusesToInstallWhenUpdatesAreOff) {
  Status installed = update::install_update({}, offered(signer_.signature_setting("x")), "x", executable());
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "atualizações desativadas: nenhum feed configurado");
  EXPECT_EQ(read_file(executable()), "old executable");
}

}  // namespace
}  // namespace nalvo::testing
