// A terminal's input: one piece at a time; what must wait for the program waits on a thread of its own.
#include "pty/terminal_input.hpp"

#include <thread>

namespace nalvo::pty {

void TerminalInput::write(std::string piece, Done done) {
  Pending now{std::move(piece), 0, std::chrono::steady_clock::now() + bounded_wait, std::move(done)};
  {
    std::lock_guard lock(mutex_);
    if (writing_) {
      now.deadline = {};
      waiting_.push_back(std::move(now));
      return;
    }
    writing_ = true;
  }
  Result<std::size_t> put = writer_->write_some(now.piece);
  if (put && *put < now.piece.size()) {
    // The rest keeps the turn, ahead of whatever is waiting.
    now.written = *put;
    {
      std::lock_guard lock(mutex_);
      waiting_.push_front(std::move(now));
    }
    finish_apart();
    return;
  }
  finish(now, put ? Status() : Status(std::move(put).take_error()));
  pass_turn();
}

// Flushes after a whole write and tells the writer; a failing callback cannot stop the input.
void TerminalInput::finish(Pending& pending, const Status& written) {
  Status flushed = written ? writer_->flush() : Status();
  try {
    pending.done(written, flushed);
  } catch (...) {
  }
}

// Hands the turn to the next waiting piece, or frees it.
void TerminalInput::pass_turn() {
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
      writing_ = false;
      return;
    }
  }
  finish_apart();
}

// Writes the waiting pieces on a thread of their own; with no thread to be had, on this one.
void TerminalInput::finish_apart() {
  try {
    std::thread([self = shared_from_this()] { self->drain(); }).detach();
  } catch (const std::system_error&) {
    drain();
  }
}

void TerminalInput::drain() {
  while (true) {
    Pending next;
    {
      std::lock_guard lock(mutex_);
      if (waiting_.empty()) {
        writing_ = false;
        return;
      }
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    if (next.deadline == std::chrono::steady_clock::time_point{})
      next.deadline = std::chrono::steady_clock::now() + bounded_wait;
    std::string_view rest = std::string_view(next.piece).substr(next.written);
    finish(next, writer_->write_all(rest, next.deadline));
  }
}

}  // namespace nalvo::pty
