// Runs one piece of start-up work on a thread with a large stack, and waits for it.
#pragma once

#include <cstddef>
#include <functional>

namespace nalvo::app {

inline constexpr std::size_t config_thread_stack = 8 * 1024 * 1024;

// False when the thread could not be created; otherwise `work` has run to its end.
bool run_on_config_thread(const std::function<void()>& work, std::size_t stack_bytes = config_thread_stack);

}  // namespace nalvo::app
