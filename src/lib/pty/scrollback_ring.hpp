// The newest output bytes of one terminal, shared by its session and its output pump.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace nalvo::pty {

class ScrollbackRing {
 public:
  static constexpr std::size_t capacity = 262144;

  // Adds a chunk at the new end, dropping the oldest bytes beyond the capacity; a broken ring keeps still.
  void append(std::string_view chunk);
  // The whole queue, oldest first, as text (invalid UTF-8 replaced); empty when broken.
  std::string read_text() const;
  // The raw bytes, oldest first.
  std::string bytes() const;
  bool broken() const;

 private:
  void append_locked(std::string_view chunk);
  void grow_locked(std::size_t needed);
  std::string bytes_locked() const;

  mutable std::mutex mutex_;
  mutable bool broken_ = false;
  std::vector<char> buffer_;  // circular; grows up to the capacity
  std::size_t start_ = 0;
  std::size_t size_ = 0;
};

// read_ring_text: what a re-attaching page gets back.
inline std::string read_ring_text(const ScrollbackRing& ring) { return ring.read_text(); }

}  // namespace nalvo::pty
