// The page's commands on live sessions: write, resize, close one, close a workspace's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "pty/pty_state.hpp"

namespace nalvo::pty {

// Each command takes effect in its terminal's turn (after a launch of it still under way) and
// tells `done` its outcome: at once, or from the thread that finishes it. The table is held only
// to find, resize or remove sessions, never while bytes wait for a program to read them.

// Writes `data` after what was given to the terminal before; a program that does not read gets
// what fits within the bounded wait, and the write fails.
void write_pty(PtyState& state, const std::string& id, std::string data, std::function<void(Status)> done);
void resize_pty(PtyState& state, const std::string& id, std::uint16_t rows, std::uint16_t cols,
                std::function<void(Status)> done);
void close_pty(PtyState& state, const std::string& id, std::function<void(Status)> done);
// The number of sessions closed; sessions with no workspace are never among them. A terminal whose
// launch is under way is closed, when it belongs to the workspace, right after that launch.
void close_workspace_ptys(PtyState& state, const std::string& workspace_id,
                          std::function<void(Result<std::uint32_t>)> done);

// The same commands, waiting for the outcome.
Status write_pty(PtyState& state, const std::string& id, const std::string& data);
Status resize_pty(PtyState& state, const std::string& id, std::uint16_t rows, std::uint16_t cols);
Status close_pty(PtyState& state, const std::string& id);
Result<std::uint32_t> close_workspace_ptys(PtyState& state, const std::string& workspace_id);

// The ids of the sessions whose workspace is `workspace_id`; the table must be locked.
std::vector<std::string> sessions_of_workspace(const PtyState& state, const std::string& workspace_id);

}  // namespace nalvo::pty
