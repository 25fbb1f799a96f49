// write_pty, resize_pty, close_pty and close_workspace_ptys, each in its terminal's turn.
#include "pty/session_commands.hpp"

#include <algorithm>
#include <exception>

#include "common/log.hpp"
#include "pty/waited.hpp"

namespace nalvo::pty {
namespace {

Error not_found(const std::string& id) { return fail("Terminal '" + id + "' não encontrado"); }

// Runs `body(done)` in the turn of `id`; a failure raised inside it is told to `done`.
template <class T, class Body>
void in_turn(PtyState& state, const std::string& id, std::function<void(T)> done, Body body) {
  // The work runs later, in the turn of `id`, holding its own `done` and `body`; only exceptions
  // derived from std::exception become a failure told to `done`, and any other one leaves the work
  // as it is.
  state.order.run(id, [done = std::move(done), body = std::move(body)]() mutable {
    try {
      body(done);
    } catch (const std::exception& error) {
      done(fail(error.what()));
    }
  });
}

// The session's input, looked up under the table's lock and used after it.
Result<std::shared_ptr<TerminalInput>> input_of(PtyState& state, const std::string& id) {
  // Handing back the shared input lets the write go on after this lock is released, so a program
  // slow to read never holds the table; erasing the session meanwhile does not end the input this
  // pointer holds.
  auto lock = state.lock();
  if (lock.broken()) return fail(broken_table_text);
  auto found = state.sessions.find(id);
  if (found == state.sessions.end()) return not_found(id);
  return found->second.writer;
}

Status resize_now(PtyState& state, const std::string& id, std::uint16_t rows, std::uint16_t cols) {
  auto lock = state.lock();
  if (lock.broken()) return fail(broken_table_text);
  auto found = state.sessions.find(id);
  if (found == state.sessions.end()) return not_found(id);
  // The model first: the program's redraw for the new size lands on a screen of that size.
  if (found->second.screen) found->second.screen->resize(rows, cols);
  // The model was resized first, so when the PTY refuses the size the model keeps the new one.
  if (Status resized = found->second.master->resize(platform::PtySize{rows, cols, 0, 0}); !resized)
    return fail("Erro ao redimensionar PTY: " + resized.error());
  return {};
}

Status close_now(PtyState& state, const std::string& id) {
  auto lock = state.lock();
  if (lock.broken()) return fail(broken_table_text);
  auto found = state.sessions.find(id);
  if (found == state.sessions.end()) return not_found(id);
  state.sessions.erase(found);
  log_info("[close_pty:" + id + "] terminal removido\n");
  return {};
}

// Closes the sessions of the workspace that `chosen` picks; answers how many.
Result<std::uint32_t> close_chosen(PtyState& state, const std::string& workspace_id,
                                   const std::function<bool(const std::string& id)>& chosen) {
  auto lock = state.lock();
  if (lock.broken()) return fail(broken_table_text);
  std::uint32_t closed = 0;
  // The ids are copied out before any erase, so removing sessions from the table does not disturb
  // this loop.
  for (const std::string& id : sessions_of_workspace(state, workspace_id)) {
    if (!chosen(id)) continue;
    state.sessions.erase(id);
    ++closed;
  }
  return closed;
}

// Adds up what close_workspace_ptys closed now and in the lanes of launches under way; the last
// part to settle logs and answers.
class ClosingTally {
 public:
  // `open_` starts at one for the part done at once, so a lane's part that settles before it can
  // never bring the count to zero; with two busy lanes it goes 1, 2, 3, then each settle takes one
  // off and the last to reach 0 answers.
  ClosingTally(std::string workspace_id, std::function<void(Result<std::uint32_t>)> done)
      : workspace_id(std::move(workspace_id)), done_(std::move(done)) {}

  void expect_one() {
    std::lock_guard lock(mutex_);
    ++open_;
  }

  void settle(const Result<std::uint32_t>& part) {
    {
      std::lock_guard lock(mutex_);
      // The first error is kept and wins over any count.
      if (part) closed_ += part.value();
      else if (!error_) error_ = part.error();
      if (--open_ > 0) return;
    }
    // Only the part that brought the count to zero gets here, so nothing else changes `error_` or
    // `closed_` now, and `done_` runs outside the mutex.
    if (error_) return done_(fail(*error_));
    if (closed_ > 0)
      log_info("[close_workspace_ptys:" + workspace_id + "] " + std::to_string(closed_) + " PTY(s) encerrados\n");
    done_(closed_);
  }

  const std::string workspace_id;

 private:
  std::function<void(Result<std::uint32_t>)> done_;
  std::mutex mutex_;
  std::size_t open_ = 1;  // the part done at once
  std::uint32_t closed_ = 0;
  std::optional<std::string> error_;
};

}  // namespace

void write_pty(PtyState& state, const std::string& id, std::string data, std::function<void(Status)> done) {
  // `data` is moved in and the body is mutable so that it can be moved on to the input without
  // another copy.
  in_turn<Status>(state, id, std::move(done), [&state, id, data = std::move(data)](auto& done) mutable {
    auto input = input_of(state, id);
    if (!input) return done(std::move(input).take_error());
    (*input)->write(std::move(data), [done](const Status& written, const Status& flushed) {
      if (!written) return done(fail("Erro ao escrever no PTY: " + written.error()));
      if (!flushed) return done(fail("Erro ao flush PTY: " + flushed.error()));
      done({});
    });
  });
}

void resize_pty(PtyState& state, const std::string& id, std::uint16_t rows, std::uint16_t cols,
                std::function<void(Status)> done) {
  in_turn<Status>(state, id, std::move(done),
                  [&state, id, rows, cols](auto& done) { done(resize_now(state, id, rows, cols)); });
}

void close_pty(PtyState& state, const std::string& id, std::function<void(Status)> done) {
  in_turn<Status>(state, id, std::move(done), [&state, id](auto& done) { done(close_now(state, id)); });
}

void close_workspace_ptys(PtyState& state, const std::string& workspace_id,
                          std::function<void(Result<std::uint32_t>)> done) {
  auto tally = std::make_shared<ClosingTally>(workspace_id, std::move(done));
  // A terminal whose launch is under way is closed in its turn, when it still belongs here then.
  std::vector<std::string> in_lanes = state.order.run_in_busy_lanes([&](const std::string& id) -> TerminalOrder::Work {
    tally->expect_one();
    return [&state, id, tally] {
      try {
        tally->settle(close_chosen(state, tally->workspace_id, [&](const std::string& each) { return each == id; }));
      } catch (const std::exception& error) {
        tally->settle(fail(error.what()));
      }
    };
  });
  // The part done at once leaves out the ids in busy lanes, so each session is closed only once,
  // and in its own turn.
  tally->settle(close_chosen(state, workspace_id, [&](const std::string& id) {
    return std::find(in_lanes.begin(), in_lanes.end(), id) == in_lanes.end();
  }));
}

// Each blocking form hands `tell` to its asynchronous form and returns whatever reaches it, even
// when that is told from another thread.
Status write_pty(PtyState& state, const std::string& id, const std::string& data) {
  return wait_for_outcome<Status>([&](auto tell) { write_pty(state, id, data, tell); });
}

Status resize_pty(PtyState& state, const std::string& id, std::uint16_t rows, std::uint16_t cols) {
  return wait_for_outcome<Status>([&](auto tell) { resize_pty(state, id, rows, cols, tell); });
}

Status close_pty(PtyState& state, const std::string& id) {
  return wait_for_outcome<Status>([&](auto tell) { close_pty(state, id, tell); });
}

Result<std::uint32_t> close_workspace_ptys(PtyState& state, const std::string& workspace_id) {
  return wait_for_outcome<Result<std::uint32_t>>([&](auto tell) { close_workspace_ptys(state, workspace_id, tell); });
}

// Sessions with no workspace never match, since the id is taken only when `workspace_id` is set
// and equal.
std::vector<std::string> sessions_of_workspace(const PtyState& state, const std::string& workspace_id) {
  std::vector<std::string> ids;
  for (const auto& [id, session] : state.sessions)
    if (session.workspace_id && *session.workspace_id == workspace_id) ids.push_back(id);
  return ids;
}

}  // namespace nalvo::pty
