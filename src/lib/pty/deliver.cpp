// Delivery into terminals: text, a pause, then the carriage return. The table is held only to find
// the sessions and decide; each terminal takes its piece whole, and all of them at once, so one that
// does not read delays neither the others nor anyone typing.
#include "pty/deliver.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/pty_foreground.hpp"
#include "pty/output_pump.hpp"

namespace nalvo::pty {
namespace {

constexpr std::chrono::milliseconds submit_pause{120};

// One terminal's piece of a pass: its input and the bytes it gets.
struct Piece {
  std::shared_ptr<TerminalInput> input;
  std::string bytes;
};

// What is shown instead of typed: the ring, the screen and the page get the same block.
struct Notice {
  std::string id;
  std::shared_ptr<ScrollbackRing> ring;
  std::shared_ptr<TerminalScreen> screen;
};

bool shell_at_prompt(const PtySession& session) {
  if (!session.master || !session.child || session.shell_executable.empty()) return false;
  return platform::shell_in_foreground(*session.master, session.child->pid(), session.shell_executable);
}

// Writes each piece into its input, waits until each took it or gave up, and counts those that took it.
std::uint32_t write_each(const std::vector<Piece>& pieces) {
  struct Tally {
    std::mutex mutex;
    std::condition_variable settled;
    std::size_t open = 0;
    std::uint32_t written = 0;
  };
  auto tally = std::make_shared<Tally>();
  for (const Piece& piece : pieces)
    if (piece.input) ++tally->open;
  for (const Piece& piece : pieces) {
    if (!piece.input) continue;
    piece.input->write(piece.bytes, [tally](const Status& written, const Status&) {
      std::lock_guard lock(tally->mutex);
      if (written) ++tally->written;
      if (--tally->open == 0) tally->settled.notify_all();
    });
  }
  std::unique_lock lock(tally->mutex);
  tally->settled.wait(lock, [&] { return tally->open == 0; });
  return tally->written;
}

// The carriage return for each listed id that still has a session; a broken table gets none.
void submit(PtyState& state, const std::vector<std::string>& ids) {
  std::vector<Piece> returns;
  {
    auto lock = state.lock();
    if (lock.broken()) return;
    for (const std::string& id : ids) {
      auto found = state.sessions.find(id);
      if (found != state.sessions.end()) returns.push_back({found->second.writer, "\r"});
    }
  }
  (void)write_each(returns);
}

void show(const Notice& notice, std::string_view text) {
  const std::string block = shown_message_block(text);
  try {
    if (notice.ring) notice.ring->append(block);
  } catch (const std::exception&) {
    // A broken ring keeps nothing; the view still shows the block.
  }
  if (!notice.screen) return;
  notice.screen->feed(block);
  notice.screen->events().emit_serialized("pty-output", serialize_pty_output_event(notice.id, block));
}

Notice notice_for(const std::string& id, const PtySession& session) { return {id, session.scrollback, session.screen}; }

}  // namespace

std::string shown_message_block(std::string_view text) {
  std::string block = "\r\n\x1b[1;36m\u2709 [nalvo] mensagem mostrada aqui, não digitada (o terminal está no prompt do shell):\x1b[0m\r\n";
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\n') block += "\r\n";
    else if (c == '\t' || (byte >= 0x20 && byte != 0x7f)) block += c;
  }
  block += "\r\n\x1b[1;36m\u2709 [nalvo] fim da mensagem\x1b[0m\r\n";
  return block;
}

DeliveryReport deliver_to_terminals(PtyState& state, const std::vector<std::string>& ids, std::string_view text) {
  DeliveryReport report;
  std::vector<Piece> typed;
  std::vector<std::string> typed_ids;
  std::vector<Notice> notices;
  const std::string whole(text);
  {
    auto lock = state.lock();
    // A broken table is left alone: nothing is typed anywhere.
    if (lock.broken()) return report;
    for (const std::string& id : ids) {
      auto found = state.sessions.find(id);
      if (found == state.sessions.end()) continue;
      PtySession& session = found->second;
      const bool at_prompt = shell_at_prompt(session);
      AdmissionResult admission{at_prompt ? Admission::show : Admission::type, false, {}};
      if (session.screen) admission = session.screen->admit(whole, at_prompt);
      switch (admission.admission) {
        case Admission::type:
          typed.push_back({session.writer, pasted_text(text, admission.bracketed)});
          typed_ids.push_back(id);
          break;
        case Admission::show:
          notices.push_back(notice_for(id, session));
          report.shown.push_back(id);
          break;
        case Admission::held:
          report.held.push_back({id, admission.question});
          break;
        case Admission::refused:
          report.refused.push_back(id);
          break;
      }
    }
  }
  report.sent = write_each(typed);
  typed.clear();
  for (const Notice& notice : notices) show(notice, text);
  std::this_thread::sleep_for(submit_pause);
  // Looked up afresh: a terminal closed meanwhile gets nothing.
  submit(state, typed_ids);
  return report;
}

// The next waiting delivery of `screen` and where it goes, or nothing when none may go now.
struct Released {
  std::string text;
  bool shown = false;
  Piece piece;
  Notice notice;
};

std::optional<Released> take_release(PtyState& state, const std::shared_ptr<TerminalScreen>& screen) {
  auto lock = state.lock();
  if (lock.broken()) return std::nullopt;
  auto found = state.sessions.find(screen->id());
  if (found == state.sessions.end() || found->second.screen != screen) return std::nullopt;
  const bool at_prompt = shell_at_prompt(found->second);
  bool bracketed = false;
  auto text = screen->take_released(at_prompt, bracketed);
  if (!text) return std::nullopt;
  Released released{*text, at_prompt, {}, notice_for(screen->id(), found->second)};
  if (!at_prompt) released.piece = {found->second.writer, pasted_text(*text, bracketed)};
  return released;
}

void attend_quiet_terminal(PtyState& state, const std::shared_ptr<TerminalScreen>& screen) {
  bool at_prompt = false;
  {
    auto lock = state.lock();
    if (lock.broken()) return;
    auto found = state.sessions.find(screen->id());
    if (found == state.sessions.end() || found->second.screen != screen) return;
    at_prompt = shell_at_prompt(found->second);
  }
  QuietVerdict verdict = screen->judge(at_prompt);
  if (verdict.newly_asking) emit_screen_asks(screen->events(), screen->id());
  if (!verdict.release) return;
  // One at a time, each submitted before the next, each judged against the screen as it is then.
  while (auto released = take_release(state, screen)) {
    if (released->shown) {
      show(released->notice, released->text);
      continue;
    }
    (void)write_each({released->piece});
    std::this_thread::sleep_for(submit_pause);
    submit(state, {screen->id()});
  }
}

}  // namespace nalvo::pty
