// Whether a terminal's own shell is what its user is talking to, as multiplexers find a pane's command.
#pragma once

#include <optional>
#include <string>

#include "platform/pty_pair.hpp"

namespace nalvo::platform {

// The program file a process runs now (/proc/PID/exe), or nothing when it cannot be read.
std::optional<std::string> process_executable(int pid);

// True when the terminal's foreground process group is the shell's own (`shell_pid`) and that
// process still runs `shell_executable`: the shell is at its prompt, or runs a built-in. A shell
// that replaced itself with another program (exec) is that program now.
bool shell_in_foreground(const PtyMaster& master, int shell_pid, const std::string& shell_executable);

}  // namespace nalvo::platform
