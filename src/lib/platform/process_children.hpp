// This process's own children, found in /proc: for a program that re-executes itself in place, whose
// new image knows nothing of the children the old one started.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace nalvo::platform {

// The children of this process that exist now, ended ones not yet reaped included.
std::vector<pid_t> child_processes();

// Hangs every child up (SIGHUP, as a terminal closing does), waits at most `grace` for them to end,
// kills those still running, and reaps them all.
void end_child_processes(std::chrono::milliseconds grace);

}  // namespace nalvo::platform
