// The page's commands on live sessions: write, resize, close one, close a workspace's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "pty/pty_state.hpp"

namespace nalvo::pty {

Status write_pty(PtyState& state, const std::string& id, const std::string& data);
Status resize_pty(PtyState& state, const std::string& id, std::uint16_t rows, std::uint16_t cols);
Status close_pty(PtyState& state, const std::string& id);
// The number of sessions closed; sessions with no workspace are never among them.
Result<std::uint32_t> close_workspace_ptys(PtyState& state, const std::string& workspace_id);

// The ids of the sessions whose workspace is `workspace_id`; the table must be locked.
std::vector<std::string> sessions_of_workspace(const PtyState& state, const std::string& workspace_id);

}  // namespace nalvo::pty
