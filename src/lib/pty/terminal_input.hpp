// One terminal's input: whole pieces in the order given, each within a bounded wait, and only so
// much waiting at once.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/result.hpp"
#include "platform/pty_pair.hpp"

namespace nalvo::pty {

// Shared by the session and whoever is writing into it. No other piece enters the terminal while
// one is going in, so a delivery's text never mixes with keystrokes. A piece the program does not
// take at once is finished on a thread of its own: a terminal that does not read holds up nothing
// but its own input, and keeps no more of it than the waiting bounds. Make it with std::make_shared.
class TerminalInput : public std::enable_shared_from_this<TerminalInput> {
 public:
  // From the moment of the write, whatever is ahead of it; the default of the constructor's `wait`.
  static constexpr std::chrono::seconds bounded_wait{2};
  // While this much already waits, a new piece is refused at once. Far more than a program that
  // reads takes in the bounded wait (a pseudo-terminal carries some 30 MB/s into `cat`), so only a
  // terminal that does not read, or a writer far ahead of it, is ever refused.
  static constexpr std::size_t max_waiting_bytes = 16 << 20;
  static constexpr std::size_t max_waiting_pieces = 1024;
  // The outcome of the write, then of the flush (which is only tried after a whole write).
  using Done = std::function<void(const Status& written, const Status& flushed)>;

  explicit TerminalInput(std::unique_ptr<platform::PtyWriter> writer,
                         std::chrono::milliseconds wait = bounded_wait)
      : writer_(std::move(writer)), wait_(wait) {}

  // Writes `piece` after every piece given before it and calls `done` once: on this thread when the
  // piece goes in or is refused at once, else on the thread that finishes it. A piece not taken
  // within its bounded wait is given up, its rest unwritten; one whose time ran out while it waited
  // for its turn is not written at all.
  void write(std::string piece, Done done);

 private:
  struct Pending {
    std::string piece;
    std::size_t written = 0;
    std::chrono::steady_clock::time_point deadline{};
    Done done;
  };

  void finish(Pending& pending, const Status& written);
  void hold(Pending pending, bool ahead);
  void pass_turn();
  void finish_apart();
  void drain();

  std::unique_ptr<platform::PtyWriter> writer_;
  const std::chrono::milliseconds wait_;
  std::mutex mutex_;
  std::deque<Pending> waiting_;
  std::size_t waiting_bytes_ = 0;  // of the pieces in `waiting_` and the one being finished apart
  std::size_t waiting_pieces_ = 0;
  bool writing_ = false;  // a piece has the turn
};

}  // namespace nalvo::pty
