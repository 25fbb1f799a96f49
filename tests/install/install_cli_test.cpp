// Copying the companion into bin: the copy, its mode, updates, and the texts of each failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "install/install_cli.hpp"
#include "support/temp_home.hpp"

namespace nalvo::testing {
namespace {

namespace fs = std::filesystem;

// The mode the installed copy must have, independent of the source's own mode.
constexpr fs::perms kExecutableMode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec;

class InstallCli : public ::testing::Test {
 protected:
  // A companion of our own, deliberately not executable, in a folder the test controls.
  fs::path make_source(const std::string& content = "#!/bin/sh\necho new\n") {
    // The source is left owner read/write only, so finding kExecutableMode on the target shows the
    // installer sets the mode rather than copying it.
    write_file(source_dir() / "nalvo-cli", content);
    fs::permissions(source_dir() / "nalvo-cli", fs::perms::owner_read | fs::perms::owner_write);
    return source_dir();
  }
  fs::path source_dir() const { return home_.path() / "app"; }
  fs::path bin() const { return home_.data_root() / "bin"; }
  // The installed companion is named "nalvo", not "nalvo-cli".
  fs::path target() const { return bin() / "nalvo"; }
  // Everything in bin other than `nalvo` itself: temporary files must not survive.
  std::vector<std::string> strays() const {
    std::vector<std::string> names;
    // directory_iterator throws if bin does not exist, so call this only once an install has
    // created it.
    for (const auto& entry : fs::directory_iterator(bin())) {
      if (entry.path().filename() != "nalvo") names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TempHome home_;
};

TEST_F(InstallCli, CopiesTheCompanionWithModeRwxRxRx) {
  fs::path source = make_source();
  ::testing::internal::CaptureStdout();
  // Stdout is captured to check the single log line naming the target.
  auto installed = install::install_cli_from(source);
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(installed.ok()) << installed.error();
  // The returned value is the bin folder, not the file inside it.
  EXPECT_EQ(*installed, bin());
  EXPECT_EQ(read_file(target()), "#!/bin/sh\necho new\n");
  EXPECT_EQ(fs::status(target()).permissions(), kExecutableMode);
  EXPECT_EQ(out, "[bridge] CLI copiado pra " + target().string() + "\n");
  EXPECT_TRUE(strays().empty());
}

TEST_F(InstallCli, ReplacesAnOlderCompanionWithoutDisturbingOneThatIsOpen) {
  write_file(target(), "old companion");
  fs::permissions(target(), fs::perms::owner_all);
  // Reading the old content through this descriptor after the install shows the old file was
  // replaced, not rewritten in place.
  int running = ::open(target().c_str(), O_RDONLY);  // stands for a terminal running the old one
  ASSERT_GE(running, 0);

  auto installed = install::install_cli_from(make_source());
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(read_file(target()), "#!/bin/sh\necho new\n");
  EXPECT_EQ(fs::status(target()).permissions(), kExecutableMode);

  char old_content[32] = {};
  // Reads at most 31 bytes from offset 0; a negative n becomes an empty string below.
  ssize_t n = ::pread(running, old_content, sizeof old_content - 1, 0);
  ::close(running);
  EXPECT_EQ(std::string(old_content, n > 0 ? static_cast<std::size_t>(n) : 0), "old companion");
  EXPECT_TRUE(strays().empty());
}

TEST_F(InstallCli, MissingSourceFailsBeforeTouchingTheDataFolder) {
  // Nothing was written to source_dir, so nalvo-cli is missing.
  auto installed = install::install_cli_from(source_dir());
  ASSERT_FALSE(installed.ok());
  // The error starts with the missing path and an opening parenthesis, contains a build hint with
  // "--target nalvo-cli", and ends with ')'.
  const std::string expected_start = "nalvo-cli não encontrado em " + (source_dir() / "nalvo-cli").string() + " (";
  EXPECT_EQ(installed.error().substr(0, expected_start.size()), expected_start);
  EXPECT_NE(installed.error().find("--target nalvo-cli"), std::string::npos) << installed.error();
  EXPECT_EQ(installed.error().back(), ')');
  // The failure must come before the data folder is created.
  EXPECT_FALSE(fs::exists(home_.data_root()));
}

TEST_F(InstallCli, NoHomeFolderGivesTheDataFolderText) {
  fs::path source = make_source();
  // With no home folder the data root cannot be found; the message names both variables.
  unsetenv("HOME");
  auto installed = install::install_cli_from(source);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "Variável de ambiente USERPROFILE/HOME não encontrada");
}

TEST_F(InstallCli, BinFolderThatCannotBeCreated) {
  fs::path source = make_source();
  // A regular file at the data root makes creating bin beneath it fail; only the prefix is fixed,
  // the rest is the system's error text.
  write_file(home_.data_root(), "a file where the data folder should be");
  auto installed = install::install_cli_from(source);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().rfind("criar bin dir: ", 0), 0u) << installed.error();
  EXPECT_GT(installed.error().size(), std::string("criar bin dir: ").size());
}

TEST_F(InstallCli, FailedCopyKeepsAnExistingCompanion) {
  fs::path source = make_source();
  // Something named nalvo that cannot be renamed over: the copy fails, the old one stays.
  fs::create_directories(target() / "in-use");
  ::testing::internal::CaptureStderr();
  auto installed = install::install_cli_from(source);
  std::string err = ::testing::internal::GetCapturedStderr();
  // Still a success: the failure is logged to stderr and the existing nalvo is used.
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(*installed, bin());
  EXPECT_EQ(err.rfind("[bridge] cópia falhou (", 0), 0u) << err;
  const std::string ending = "), usando nalvo existente\n";
  // The length check keeps the prefix and the ending from overlapping before the ending is cut
  // out.
  ASSERT_GT(err.size(), ending.size() + 23);
  EXPECT_EQ(err.substr(err.size() - ending.size()), ending);
  // The blocking directory and its contents stay as they were.
  EXPECT_TRUE(fs::is_directory(target() / "in-use"));
  EXPECT_TRUE(strays().empty());
}

TEST_F(InstallCli, FailedCopyWithoutACompanionIsAnError) {
  // A directory named nalvo-cli passes the existence check but cannot be copied; with no nalvo in
  // bin there is nothing to fall back to.
  fs::create_directories(source_dir() / "nalvo-cli");  // exists, but cannot be copied as a file
  auto installed = install::install_cli_from(source_dir());
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().rfind("copiar CLI: ", 0), 0u) << installed.error();
  EXPECT_GT(installed.error().size(), std::string("copiar CLI: ").size());
  // Neither a target nor a leftover temporary file may remain after the failed copy.
  EXPECT_FALSE(fs::exists(target()));
  EXPECT_TRUE(strays().empty());
}

TEST_F(InstallCli, TakesTheCompanionBesideTheRunningProgram) {
  // This test program is built into the same folder as the companion.
  auto installed = install::install_cli();
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(*installed, bin());
  EXPECT_EQ(read_file(target()), read_file(NALVO_CLI_PATH));
  EXPECT_EQ(fs::status(target()).permissions(), kExecutableMode);
}

}  // namespace
}  // namespace nalvo::testing
