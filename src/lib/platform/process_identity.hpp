// Which process is which: its id with its start time, so that a reused id is told apart.
#pragma once

#include <cstdint>
#include <optional>

namespace nalvo::platform {

// The start time of process `pid` in clock ticks since boot; null when it cannot be had.
std::optional<std::uint64_t> process_start_time(long pid);

// This process's start time.
std::optional<std::uint64_t> own_start_time();

// Whether `pid` names a process that runs now (of any user) and, when `start_time` is given,
// started then. Anything that cannot be told counts as running.
bool process_is_running(long pid, std::optional<std::uint64_t> start_time);

}  // namespace nalvo::platform
