// Saving over text the store cannot read keeps it aside once, however it has to be copied; the
// store's own text is never kept, and no save fails for want of a copy. Each case saves in a
// child process held back as a user's program is (no root powers over file modes, or no hard
// links), and this process looks at what it left.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "store/text_files.hpp"
#include "support/limited_child.hpp"
#include "support/temp_home.hpp"

namespace nalvo::store {
namespace {

namespace fs = std::filesystem;
using nalvo::testing::read_file;
using nalvo::testing::TempHome;
using nalvo::testing::write_file;

struct Limits {
  bool unprivileged = false;
  bool no_hard_links = false;
};

// "ok", or the error of the save, on a line of its own.
std::string save(const fs::path& file, std::string_view text) {
  Status saved = write_text_file(file, text);
  return (saved ? std::string("ok") : saved.error()) + "\n";
}

void set_mode(const fs::path& file, fs::perms mode) { fs::permissions(file, mode, fs::perm_options::replace); }

std::string octal(fs::perms mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & fs::perms::mask));
  return text;
}

// Another program replaces the file whole, as an editor saving through a temporary file does.
void replace_by_another_writer(const fs::path& file, const std::string& text) {
  const fs::path other = file.parent_path() / "other-writer.tmp";
  write_file(other, text);
  fs::rename(other, file);
}

// Another program rewrites the same file in place.
void edit_in_place(const fs::path& file, const std::string& text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd >= 0) {
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
  }
}

// Each kept copy of `file`: its mode and bytes, or "-> " and where a symbolic link points.
std::vector<std::string> copies_of(const fs::path& file) {
  std::vector<std::string> copies;
  const std::string prefix = file.filename().string() + ".invalid-";
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
    if (entry.is_symlink()) {
      copies.push_back("-> " + fs::read_symlink(entry.path()).string());
      continue;
    }
    const fs::perms mode = entry.status().permissions();
    fs::permissions(entry.path(), fs::perms::owner_read, fs::perm_options::add);
    copies.push_back(octal(mode) + " " + read_file(entry.path()));
  }
  std::sort(copies.begin(), copies.end());
  return copies;
}

struct Case {
  const char* what;
  std::function<void(const fs::path&)> before;  // what is at the file first, made here
  Limits limits;
  std::function<std::string(const fs::path&)> saves;  // run in the limited child
  std::string reported;
  std::vector<std::string> copies;
  std::optional<std::string> mode;  // of the file once saved
};

TEST(KeptCopies, UnreadableTextIsKeptOnceAndNeverStopsASave) {
  using FileChange = std::function<void(const fs::path&)>;
  const auto nothing = [](const fs::path&) {};
  const auto made_unreadable = [](FileChange change) {
    return [change](const fs::path& file) {
      change(file);
      set_mode(file, fs::perms::none);
    };
  };
  const FileChange unreadable_text = made_unreadable([](const fs::path& file) { write_file(file, "antigo"); });
  // The store saves "um", `meanwhile` happens to the file, then the store saves "dois".
  const auto twice = [](FileChange meanwhile) {
    return [meanwhile](const fs::path& file) {
      std::string reported = save(file, "um");
      meanwhile(file);
      return reported + save(file, "dois");
    };
  };
  const auto once = [](const fs::path& file) { return save(file, "dois"); };
  const std::vector<Case> cases = {
      {"another's text with mode 000, saved twice", unreadable_text, {true, false}, twice(nothing), "ok\nok\n",
       {"0000 antigo"}, "0400"},
      {"the store's own text made unreadable", nothing, {true, false}, twice(made_unreadable(nothing)), "ok\nok\n",
       {}, "0400"},
      {"the store's text replaced by another writer, then made unreadable", nothing, {true, false},
       twice(made_unreadable([](const fs::path& file) { replace_by_another_writer(file, "de outro"); })),
       "ok\nok\n", {"0000 de outro"}, "0400"},
      {"the store's text edited in place, then made unreadable", nothing, {true, false},
       twice(made_unreadable([](const fs::path& file) { edit_in_place(file, "editado"); })), "ok\nok\n",
       {"0000 editado"}, "0400"},
      {"text that is not UTF-8 where no hard link can be made",
       [](const fs::path& file) {
         write_file(file, "caf\xE9");
         set_mode(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       },
       {false, true}, once, "ok\n", {"0640 caf\xE9"}, "0640"},
      {"a link to a device where no hard link can be made",
       [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }, {false, true}, once, "ok\n",
       {"-> /dev/zero"}, std::nullopt},
      {"unreadable text where no hard link can be made either", unreadable_text, {true, true}, once, "ok\n", {},
       "0400"},
  };
  for (const Case& c : cases) {
    TempHome home;
    const fs::path file = home.path() / "MEMORY.md";
    c.before(file);
    const std::string reported = nalvo::testing::in_child_process([&] {
      if (c.limits.unprivileged && !nalvo::testing::drop_file_privileges()) return std::string("privileged\n");
      if (c.limits.no_hard_links && !nalvo::testing::refuse_hard_links(EPERM)) return std::string("links\n");
      return c.saves(file);
    });
    EXPECT_EQ(reported, c.reported) << c.what;
    EXPECT_EQ(copies_of(file), c.copies) << c.what;
    if (c.mode) {
      EXPECT_EQ(octal(fs::status(file).permissions()), *c.mode) << c.what;
    }
    fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(read_file(file), "dois") << c.what;
  }
}

}  // namespace
}  // namespace nalvo::store
