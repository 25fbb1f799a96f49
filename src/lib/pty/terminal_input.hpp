// One terminal's input: whole pieces in the order given, each within a bounded wait.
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
// but its own input. Make it with std::make_shared.
class TerminalInput : public std::enable_shared_from_this<TerminalInput> {
 public:
  static constexpr std::chrono::seconds bounded_wait{2};
  // The outcome of the write, then of the flush (which is only tried after a whole write).
  using Done = std::function<void(const Status& written, const Status& flushed)>;

  explicit TerminalInput(std::unique_ptr<platform::PtyWriter> writer) : writer_(std::move(writer)) {}

  // Writes `piece` after every piece given before it and calls `done` once: on this thread when the
  // piece goes in at once, else on the thread that finishes it. A piece not taken within the bounded
  // wait from the moment its turn came is given up, its rest unwritten.
  void write(std::string piece, Done done);

 private:
  struct Pending {
    std::string piece;
    std::size_t written = 0;
    std::chrono::steady_clock::time_point deadline{};  // set when its turn comes
    Done done;
  };

  void finish(Pending& pending, const Status& written);
  void pass_turn();
  void finish_apart();
  void drain();

  std::unique_ptr<platform::PtyWriter> writer_;
  std::mutex mutex_;
  std::deque<Pending> waiting_;
  bool writing_ = false;  // a piece has the turn
};

}  // namespace nalvo::pty
