// Test teardown for terminal sessions: close them all, then wait until no output pump can emit.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "pty/live_pumps.hpp"
#include "pty/pty_state.hpp"

namespace nalvo::testing {

// Call before the sink the pumps emit to is destroyed. A pump that outlives the wait would
// use a freed sink, so the test process ends there instead.
inline void stop_terminals(pty::PtyState& ptys) {
  {
    std::lock_guard lock(ptys.mutex);  // also when a test left the table marked broken
    ptys.sessions.clear();
  }
  if (!pty::wait_for_output_pumps(std::chrono::seconds(20))) {
    ADD_FAILURE() << "an output pump still runs 20 s after its terminal was closed";
    std::abort();
  }
}

}  // namespace nalvo::testing
