// Temporary files of writes that never finished: which names are the store's, whose writer has
// ended, and that a writer killed in the middle of a write leaves nothing after the next start.
#include "store/temporary_files.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process_identity.hpp"
#include "store/text_files.hpp"
#include "support/ended_process.hpp"
#include "support/temp_home.hpp"

namespace nalvo::store {
namespace {

namespace fs = std::filesystem;
using nalvo::testing::ended_process_id;
using nalvo::testing::TempHome;
using nalvo::testing::write_file;

// The store's temporary names embed the writer's pid and start time. This helper assumes the
// platform can report the start time of this process.
std::string own_start() { return std::to_string(*platform::own_start_time()); }
std::string own_pid() { return std::to_string(getpid()); }

// Names in `folder` that start with "." and end with ".tmp".
std::vector<std::string> temporaries_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code overload yields no entries for a missing folder instead of throwing.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // The size check keeps substr in range, and it skips a name that is exactly ".tmp".
    if (name.front() == '.' && name.size() > 4 && name.substr(name.size() - 4) == ".tmp") names.push_back(name);
  }
  return names;
}

// The expected name is "." followed by the target's file name, ".", pid, "-", start time, "-", a
// part that differs on every call, and ".tmp". That is why two calls for the same path give
// different names.
TEST(TemporaryFiles, TheTemporaryNameNamesItsWriterAndNoWatcherFilterTakesIt) {
  const fs::path name = temporary_sibling("/data/notes/ws-1/n-1.md").filename();
  EXPECT_EQ(name.string().rfind(".n-1.md." + own_pid() + "-" + own_start() + "-", 0), 0u) << name;
  EXPECT_EQ(name.extension(), ".tmp");
  EXPECT_NE(temporary_sibling("/data/a.md"), temporary_sibling("/data/a.md"));
}

// A write first sweeps its own folder, not only its own target's temporaries: every case here
// names a.md, yet the write is to b.md. Store-style names are removed when their pid has ended or
// now has another start time. A pid-only earlier name is judged by pid alone. Pid 1 with its real
// start time counts as running. Names off the pattern are kept: no leading dot, another extension,
// no target part, extra or non-numeric fields, an empty last part, or pid 0.
TEST(TemporaryFiles, AWriteFirstRemovesTheTemporaryFilesOfEndedWritersBesideIt) {
  TempHome home;
  const fs::path folder = home.data_root() / "notes" / "ws-1";
  const std::string ended = std::to_string(ended_process_id());
  const std::string start = own_start();
  const std::string other_start = std::to_string(*platform::own_start_time() + 1);
  const std::string init_start = std::to_string(platform::process_start_time(1).value_or(0));
  struct Case {
    std::string name;
    bool kept;
  };
  const Case cases[] = {
      {".a.md." + own_pid() + "-" + start + "-7.tmp", true},         // a running writer: this process
      {".a.md.1-" + init_start + "-7.tmp", true},                    // another process, maybe another user's
      {".a.md." + own_pid() + "-7.tmp", true},                       // earlier naming, writer running
      {".a.md." + own_pid() + "-" + other_start + "-7.tmp", false},  // its id has been reused since
      {".a.md." + ended + "-" + start + "-7.tmp", false},
      {".a.md." + ended + "-7.tmp", false},                          // earlier naming, writer ended
      {".diagram.json." + ended + "-7.tmp", false},
      {"a.md." + ended + "-7.tmp", true},  // from here on: names that are not the store's
      {".a.md." + ended + "-7.txt", true},
      {"." + ended + "-7.tmp", true},
      {".." + ended + "-7.tmp", true},
      {".a.md." + ended + "-1-2-7.tmp", true},
      {".a.md." + ended + "-x-7.tmp", true},
      {".a.md." + ended + "-.tmp", true},
      {".a.md.0-7.tmp", true},
  };
  for (const Case& c : cases) write_file(folder / c.name, "partial");
  // A directory with a matching name survives, because the sweep removes only files.
  fs::create_directories(folder / (".b.md." + ended + "-8.tmp"));  // only files are removed

  ASSERT_TRUE(write_text_file(folder / "b.md", "text"));
  for (const Case& c : cases) EXPECT_EQ(fs::exists(folder / c.name), c.kept) << c.name;
  EXPECT_TRUE(fs::is_directory(folder / (".b.md." + ended + "-8.tmp")));
}

// Forks a writer of `content` to `target` and answers its id once its temporary file exists.
pid_t start_writer_and_wait_for_its_temporary(const fs::path& target, const std::string& content) {
  // The child ends with _exit so it skips exit handlers and does not flush stdio buffers copied
  // from the parent.
  const pid_t child = fork();
  if (child == 0) {
    (void)write_text_file(target, content);
    _exit(0);
  }
  // Polling runs every 100 µs for up to 30 s. The answer is -1 if the child finished before its
  // temporary was seen, or if none ever appeared.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (temporaries_in(target.parent_path()).empty() && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return -1;  // finished before it could be caught
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return temporaries_in(target.parent_path()).empty() ? -1 : child;
}

TEST(TemporaryFiles, AfterTheNextStartAKilledWritersTemporaryIsGoneAndARunningOnesIsKept) {
  // 64u << 20 is 67108864 bytes (64 MiB), large enough that the write is still in progress when
  // the signal arrives.
  const std::string content(64u << 20, 'x');
  const struct {
    const char* writer;
    int signal;
    bool kept;
  } cases[] = {{"killed", SIGKILL, false}, {"stopped but running", SIGSTOP, true}};
  for (const auto& c : cases) {
    TempHome home;
    const fs::path target = home.data_root() / "memory" / "ws-1" / "term-1" / "MEMORY.md";
    fs::create_directories(target.parent_path());
    const pid_t writer = start_writer_and_wait_for_its_temporary(target, content);
    ASSERT_GT(writer, 0) << c.writer;
    // SIGKILL ends the writer mid-write. SIGSTOP only freezes it, so its pid stays live, and
    // WUNTRACED lets waitpid return once it is stopped.
    kill(writer, c.signal);
    int status = 0;
    if (c.signal == SIGKILL) waitpid(writer, &status, 0);
    else waitpid(writer, &status, WUNTRACED);
    const std::vector<std::string> left = temporaries_in(target.parent_path());
    ASSERT_EQ(left.size(), 1u) << c.writer;

    // The sweep answers the paths it removed. The target never exists in either case, because the
    // write never finished.
    const std::vector<fs::path> removed = remove_abandoned_temporaries_below(home.data_root());
    EXPECT_EQ(temporaries_in(target.parent_path()).size(), c.kept ? 1u : 0u) << c.writer;
    EXPECT_EQ(removed, c.kept ? std::vector<fs::path>{} : std::vector<fs::path>{target.parent_path() / left[0]})
        << c.writer;
    EXPECT_FALSE(fs::exists(target)) << c.writer;
    // The stopped writer is killed and reaped so it does not outlive its case.
    if (c.signal != SIGKILL) {
      kill(writer, SIGKILL);
      waitpid(writer, &status, 0);
    }
  }
}

// The sweep covers the data root and the workspaces, notes and memory folders the store writes. It
// skips the agent's deeper subfolder and a directory symlink that points outside the data root.
TEST(TemporaryFiles, TheStartSweepsTheFoldersTheStoreWritesAndNothingDeeper) {
  TempHome home;
  const std::string name = ".x.md." + std::to_string(ended_process_id()) + "-1.tmp";
  const fs::path written[] = {home.data_root(), home.data_root() / "workspaces", home.data_root() / "notes" / "ws-1",
                              home.data_root() / "memory" / "ws-1" / "term-1"};
  for (const fs::path& folder : written) write_file(folder / name, "partial");
  const fs::path deeper = home.data_root() / "memory" / "ws-1" / "term-1" / "agent-folder" / name;
  write_file(deeper, "the agent's own");
  const fs::path elsewhere = home.path() / "elsewhere" / name;
  write_file(elsewhere, "not the store's folder");
  fs::create_directory_symlink(elsewhere.parent_path(), home.data_root() / "linked");

  EXPECT_EQ(remove_abandoned_temporaries_below(home.data_root()).size(), std::size(written));
  for (const fs::path& folder : written) EXPECT_FALSE(fs::exists(folder / name)) << folder;
  EXPECT_TRUE(fs::exists(deeper));
  EXPECT_TRUE(fs::exists(elsewhere));
}

}  // namespace
}  // namespace nalvo::store
