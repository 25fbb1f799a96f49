// Foreground process group and program of a terminal's shell, from tcgetpgrp and /proc.
#include "platform/pty_foreground.hpp"

#include <filesystem>
#include <system_error>

namespace nalvo::platform {

std::optional<std::string> process_executable(int pid) {
  std::error_code error;
  auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error) return std::nullopt;
  return target.string();
}

bool shell_in_foreground(const PtyMaster& master, int shell_pid, const std::string& shell_executable) {
  Result<int> group = master.foreground_group();
  if (!group || *group != shell_pid) return false;
  return process_executable(shell_pid) == shell_executable;
}

}  // namespace nalvo::platform
