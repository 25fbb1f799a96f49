// The user's shell, looked up afresh for every terminal.
#include "platform/pty_shell.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace nalvo::platform {
namespace {

bool is_executable_file(const char* path) {
  struct stat info {};
  return path && *path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && ::access(path, X_OK) == 0;
}

}  // namespace

std::string user_shell() {
  const char* configured = std::getenv("SHELL");
  if (is_executable_file(configured)) return configured;
  if (is_executable_file("/bin/bash")) return "/bin/bash";
  return "/bin/sh";
}

}  // namespace nalvo::platform
