// A lock that leaves a broken mark behind when its holder fails while holding it.
#pragma once

#include <exception>
#include <mutex>

namespace nalvo::pty {

// std::mutex has no poisoning: this guard sets `broken` when the scope unwinds by an exception.
class MarkingLock {
 public:
  MarkingLock(std::mutex& mutex, bool& broken)
      : lock_(mutex), broken_(broken), exceptions_(std::uncaught_exceptions()) {}
  ~MarkingLock() {
    if (std::uncaught_exceptions() > exceptions_) broken_ = true;
  }
  MarkingLock(const MarkingLock&) = delete;
  MarkingLock& operator=(const MarkingLock&) = delete;

  bool broken() const { return broken_; }
  void unlock() { lock_.unlock(); }
  void lock() { lock_.lock(); }

 private:
  std::unique_lock<std::mutex> lock_;
  bool& broken_;
  int exceptions_;
};

}  // namespace nalvo::pty
