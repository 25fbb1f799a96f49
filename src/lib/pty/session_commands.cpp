// write_pty, resize_pty, close_pty and close_workspace_ptys: each holds the table throughout.
#include "pty/session_commands.hpp"

#include "common/log.hpp"

namespace nalvo::pty {
namespace {

Error not_found(const std::string& id) { return fail("Terminal '" + id + "' não encontrado"); }

}  // namespace

Status write_pty(PtyState& state, const std::string& id, const std::string& data) {
  auto lock = state.lock();
  if (lock.broken()) return fail(broken_table_text);
  auto found = state.sessions.find(id);
  if (found == state.sessions.end()) return not_found(id);
  if (Status written = found->second.writer->write_all(data); !written)
    return fail("Erro ao escrever no PTY: " + written.error());
  if (Status flushed = found->second.writer->flush(); !flushed) return fail("Erro ao flush PTY: " + flushed.error());
  return {};
}

Status resize_pty(PtyState& state, const std::string& id, std::uint16_t rows, std::uint16_t cols) {
  auto lock = state.lock();
  if (lock.broken()) return fail(broken_table_text);
  auto found = state.sessions.find(id);
  if (found == state.sessions.end()) return not_found(id);
  if (Status resized = found->second.master->resize(platform::PtySize{rows, cols, 0, 0}); !resized)
    return fail("Erro ao redimensionar PTY: " + resized.error());
  return {};
}

Status close_pty(PtyState& state, const std::string& id) {
  auto lock = state.lock();
  if (lock.broken()) return fail(broken_table_text);
  auto found = state.sessions.find(id);
  if (found == state.sessions.end()) return not_found(id);
  state.sessions.erase(found);
  log_info("[close_pty:" + id + "] terminal removido\n");
  return {};
}

Result<std::uint32_t> close_workspace_ptys(PtyState& state, const std::string& workspace_id) {
  auto lock = state.lock();
  if (lock.broken()) return fail(broken_table_text);
  std::vector<std::string> ids = sessions_of_workspace(state, workspace_id);
  for (const std::string& id : ids) state.sessions.erase(id);
  if (!ids.empty())
    log_info("[close_workspace_ptys:" + workspace_id + "] " + std::to_string(ids.size()) + " PTY(s) encerrados\n");
  return static_cast<std::uint32_t>(ids.size());
}

std::vector<std::string> sessions_of_workspace(const PtyState& state, const std::string& workspace_id) {
  std::vector<std::string> ids;
  for (const auto& [id, session] : state.sessions)
    if (session.workspace_id && *session.workspace_id == workspace_id) ids.push_back(id);
  return ids;
}

}  // namespace nalvo::pty
