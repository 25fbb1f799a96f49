// A terminal's input: one piece at a time; what must wait for the program waits on a thread of its
// own, each piece within its bounded wait, and only so much of it.
#include "pty/terminal_input.hpp"

#include <thread>

namespace nalvo::pty {

void TerminalInput::write(std::string piece, Done done) {
  Pending now{std::move(piece), 0, {}, std::move(done)};
  bool refused = false;
  {
    std::lock_guard lock(mutex_);
    // Taken under the lock, so the waiting pieces' deadlines follow their order.
    now.deadline = std::chrono::steady_clock::now() + wait_;
    if (writing_) {
      refused = waiting_bytes_ >= max_waiting_bytes || waiting_pieces_ >= max_waiting_pieces;
      if (!refused) return hold(std::move(now), false);
    } else {
      writing_ = true;
    }
  }
  if (refused) return finish(now, fail(platform::not_reading_text));
  Result<std::size_t> put = writer_->write_some(now.piece);
  if (put && *put < now.piece.size()) {
    // The rest keeps the turn, ahead of whatever is waiting.
    now.written = *put;
    {
      std::lock_guard lock(mutex_);
      hold(std::move(now), true);
    }
    finish_apart();
    return;
  }
  finish(now, put ? Status() : Status(std::move(put).take_error()));
  pass_turn();
}

// Under the lock: `pending` waits, counted against the bounds until it is answered.
void TerminalInput::hold(Pending pending, bool ahead) {
  waiting_bytes_ += pending.piece.size();
  ++waiting_pieces_;
  if (ahead) waiting_.push_front(std::move(pending));
  else waiting_.push_back(std::move(pending));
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
    // A piece whose time ran out behind another is answered without a byte of it written.
    std::string_view rest = std::string_view(next.piece).substr(next.written);
    Status written = std::chrono::steady_clock::now() < next.deadline ? writer_->write_all(rest, next.deadline)
                                                                      : Status(fail(platform::not_reading_text));
    {
      std::lock_guard lock(mutex_);
      waiting_bytes_ -= next.piece.size();
      --waiting_pieces_;
    }
    finish(next, written);
  }
}

}  // namespace nalvo::pty
