// The files the store creates are its own: never opened over something already there, and never
// open in a program started while they are written (terminals fork at any moment).
#include "store/new_files.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

extern char** environ;

namespace nalvo::store {
namespace {

namespace fs = std::filesystem;
using nalvo::testing::read_file;
using nalvo::testing::TempHome;
using nalvo::testing::write_file;

// Whether a program started now finds descriptor `fd` open.
bool open_in_started_program(int fd) {
  const std::string check = "test -e /proc/self/fd/" + std::to_string(fd);
  char shell[] = "/bin/sh", flag[] = "-c";
  char* argv[] = {shell, flag, const_cast<char*>(check.c_str()), nullptr};
  pid_t child = -1;
  if (posix_spawn(&child, shell, nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(NewFiles, AFileBeingWrittenIsNotOpenInAProgramStartedMeanwhile) {
  TempHome home;
  const int fd = create_new_file(home.path() / "note.md");
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_FALSE(open_in_started_program(fd));
  const int inherited = fcntl(fd, F_DUPFD, 0);  // the same file without the flag: seen, so the check works
  EXPECT_TRUE(open_in_started_program(inherited));
  close(inherited);
  EXPECT_EQ(write_all(fd, "texto"), 0);
  close(fd);
  EXPECT_EQ(read_file(home.path() / "note.md"), "texto");
}

TEST(NewFiles, NothingAlreadyThereIsOpenedOrTouched) {
  TempHome home;
  write_file(home.path() / "taken.md", "kept");
  fs::create_symlink(home.path() / "nowhere", home.path() / "link.md");
  for (const char* name : {"taken.md", "link.md"}) {
    errno = 0;
    EXPECT_EQ(create_new_file(home.path() / name), -1) << name;
    EXPECT_EQ(errno, EEXIST) << name;
  }
  EXPECT_EQ(read_file(home.path() / "taken.md"), "kept");
  EXPECT_FALSE(fs::exists(home.path() / "nowhere"));
}

}  // namespace
}  // namespace nalvo::store
