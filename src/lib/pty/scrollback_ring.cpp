// The scrollback ring: a circular byte queue that grows up to 256 KiB, then drops from the front.
#include "pty/scrollback_ring.hpp"

#include <algorithm>

#include "pty/broken_mark.hpp"
#include "pty/utf8_lossy.hpp"

namespace nalvo::pty {

void ScrollbackRing::append(std::string_view chunk) {
  MarkingLock lock(mutex_, broken_);
  if (broken_) return;
  append_locked(chunk);
}

std::string ScrollbackRing::read_text() const {
  MarkingLock lock(mutex_, broken_);
  if (broken_) return {};
  return utf8_lossy(bytes_locked());
}

std::string ScrollbackRing::bytes() const {
  MarkingLock lock(mutex_, broken_);
  return bytes_locked();
}

bool ScrollbackRing::broken() const {
  std::lock_guard lock(mutex_);
  return broken_;
}

// Only the newest `capacity` bytes of a chunk can survive, so older ones are never copied.
void ScrollbackRing::append_locked(std::string_view chunk) {
  if (chunk.empty()) return;  // an empty ring has no room to wrap around in
  if (chunk.size() > capacity) chunk = chunk.substr(chunk.size() - capacity);
  grow_locked(std::min(capacity, size_ + chunk.size()));
  const std::size_t room = buffer_.size();
  std::size_t overflow = size_ + chunk.size() > room ? size_ + chunk.size() - room : 0;
  start_ = (start_ + overflow) % room;
  size_ -= overflow;
  std::size_t end = (start_ + size_) % room;
  std::size_t first = std::min(chunk.size(), room - end);
  std::copy_n(chunk.data(), first, buffer_.data() + end);
  std::copy_n(chunk.data() + first, chunk.size() - first, buffer_.data());
  size_ += chunk.size();
}

// Grows the buffer (doubling, at most to the capacity) so that `needed` bytes fit.
void ScrollbackRing::grow_locked(std::size_t needed) {
  if (needed <= buffer_.size() || buffer_.size() == capacity) return;
  std::size_t grown = std::max<std::size_t>(4096, buffer_.size());
  while (grown < needed) grown *= 2;
  grown = std::min(grown, capacity);
  std::vector<char> larger(grown);
  std::string kept = bytes_locked();
  std::copy(kept.begin(), kept.end(), larger.begin());
  buffer_ = std::move(larger);
  start_ = 0;
}

std::string ScrollbackRing::bytes_locked() const {
  std::string out;
  out.reserve(size_);
  std::size_t first = std::min(size_, buffer_.size() - start_);
  out.append(buffer_.data() + start_, first);
  out.append(buffer_.data(), size_ - first);
  return out;
}

}  // namespace nalvo::pty
