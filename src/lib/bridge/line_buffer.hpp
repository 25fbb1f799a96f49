// A request line's bytes while the server gathers and answers it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/memory_mapping.hpp"

namespace nalvo::bridge {

// A short line lives on the heap; a longer one moves to a mapping of its own, so its memory goes
// back to the system the moment the line is dropped. Heap blocks that large would be kept: once
// malloc has handed one back it serves later ones of that size from its arenas, which it seldom
// returns, and a storm of large lines would leave the process grown.
class LineBuffer {
 public:
  static constexpr std::size_t mapped_from = 64 * 1024;

  LineBuffer() = default;
  LineBuffer(LineBuffer&& other) noexcept;
  LineBuffer& operator=(LineBuffer&& other) noexcept;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  // Appends `bytes`; false, with nothing appended, when no memory can be had for them.
  bool append(std::string_view bytes);
  // Keeps the first `size` bytes (no more than it holds).
  void truncate(std::size_t size);
  // Drops the bytes and gives their memory back.
  void release();

  std::string_view view() const { return {data(), size_}; }
  std::size_t size() const { return size_; }
  // The memory it takes: the heap block, or the mapping's pages written or faulted in so far.
  std::size_t held_bytes() const;

 private:
  const char* data() const { return mapped() ? mapping_.data() : heap_.get(); }
  bool mapped() const { return mapping_.size() > 0; }
  bool reserve(std::size_t needed);
  void make_resident_through(std::size_t end);

  std::unique_ptr<char[]> heap_;
  std::size_t heap_capacity_ = 0;
  platform::MemoryMapping mapping_;
  std::size_t size_ = 0;
  std::size_t resident_ = 0;  // the mapping's bytes written or faulted in ahead: those that take memory
};

}  // namespace nalvo::bridge
