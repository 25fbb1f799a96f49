// The memory that all request lines share: unfinished ones, and complete ones until answered.
#pragma once

#include <atomic>
#include <cstddef>

namespace nalvo::bridge {

class LineBudget {
 public:
  // Lines up to this size are short: the protocol's own requests, bar large messages.
  static constexpr std::size_t short_line = 64 * 1024;

  explicit LineBudget(std::size_t limit) : limit_(limit), kept_for_short_(limit / 16) {}

  // The handling of a complete line, counted from its hand-over until its handler is done with it.
  class Charge {
   public:
    Charge(LineBudget& budget, std::size_t line_bytes) : budget_(budget), bytes_(handling_bytes(line_bytes)) {
      budget_.complete_ += bytes_;
    }
    ~Charge() { budget_.complete_ -= bytes_; }
    Charge(const Charge&) = delete;
    Charge& operator=(const Charge&) = delete;

   private:
    LineBudget& budget_;
    const std::size_t bytes_;
  };

  // What the unfinished lines take changed from `before` to `after` bytes (called on one thread only).
  void unfinished_changed(std::size_t before, std::size_t after) { unfinished_ = unfinished_ - before + after; }

  // Whether the lines together take more than the limit.
  bool exceeded() const { return unfinished_ + complete_ > limit_; }

  // What handling a complete line of `bytes` holds at its peak: the line, then the request decoded
  // from it, beside the text made for the terminal and the terminal's own copy of that text.
  static constexpr std::size_t handling_bytes(std::size_t bytes) { return 3 * bytes; }

  // Whether handling a complete line of `bytes` fits beside the handling of those already held,
  // unfinished ones aside (they make room). The last sixteenth of the limit is kept for short
  // lines, so large lines that fill the rest cannot shut an honest request out.
  bool admits(std::size_t bytes) const {
    const std::size_t room = bytes <= short_line ? limit_ : limit_ - kept_for_short_;
    const std::size_t held = complete_;
    return held <= room && handling_bytes(bytes) <= room - held;
  }

 private:
  const std::size_t limit_;
  const std::size_t kept_for_short_;
  std::size_t unfinished_ = 0;
  std::atomic<std::size_t> complete_{0};  // handler threads end charges
};

}  // namespace nalvo::bridge
