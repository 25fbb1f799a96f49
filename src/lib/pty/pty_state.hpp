// The terminal session table: one live session per terminal id, behind one mutex, and the order in
// which the page's commands for each terminal take effect.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/pty_pair.hpp"
#include "pty/broken_mark.hpp"
#include "pty/output_credit.hpp"
#include "pty/scrollback_ring.hpp"
#include "pty/terminal_input.hpp"
#include "pty/terminal_screen.hpp"
#include "pty/terminal_order.hpp"

namespace nalvo::pty {

struct PtySession {
  std::optional<std::string> workspace_id;
  std::shared_ptr<TerminalInput> writer;  // shared with writes still going in
  std::unique_ptr<platform::PtyMaster> master;
  std::unique_ptr<platform::PtyChild> child;
  std::shared_ptr<ScrollbackRing> scrollback;
  std::shared_ptr<TerminalCredit> credit;  // shared with the output pump
  std::shared_ptr<TerminalScreen> screen;  // shared with the output pump; none in bare test sessions
  std::string shell_executable;            // the program the shell ran when it started

  PtySession() = default;
  PtySession(PtySession&&) = default;
  PtySession& operator=(PtySession&& other) {
    release();
    workspace_id = std::move(other.workspace_id);
    writer = std::move(other.writer);
    master = std::move(other.master);
    child = std::move(other.child);
    scrollback = std::move(other.scrollback);
    credit = std::move(other.credit);
    screen = std::move(other.screen);
    shell_executable = std::move(other.shell_executable);
    return *this;
  }
  ~PtySession() { release(); }

  // Lets go of the writer, the terminal (closing it), the child handle and the ring, in that order.
  // A pump waiting for the page is let go too, so it reads, sees the terminal closed and ends.
  // What waits for the user's decision is dropped first.
  void release() {
    if (screen) screen->close();
    screen.reset();
    writer.reset();
    master.reset();
    if (credit) credit->close();
    credit.reset();
    child.reset();
    scrollback.reset();
  }
};

struct PtyState {
  std::mutex mutex;
  bool broken = false;  // set when a holder of `mutex` failed while holding it; never cleared
  std::unordered_map<std::string, PtySession> sessions;
  // How far each pump may run ahead of the page; kept apart from the table's lock.
  OutputCredits credits;
  // The page's commands per terminal in arrival order; last, so it lets its lanes run dry before
  // the table goes.
  TerminalOrder order;
  // Every session's screen and their watcher; last, so the watcher stops before anything it uses goes.
  TerminalScreens screens;

  // The table under its lock; check broken() before using `sessions`.
  MarkingLock lock() { return MarkingLock(mutex, broken); }
};

// The answer given when the table was left broken by a failed holder.
inline constexpr const char* broken_table_text = "Tabela de terminais inutilizável após uma falha interna";

}  // namespace nalvo::pty
