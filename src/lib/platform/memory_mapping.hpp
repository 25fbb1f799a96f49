// Anonymous private mappings: memory of its own that goes straight back to the system when unmapped.
#pragma once

#include <cstddef>

namespace nalvo::platform {

// Owns one mapping. Its pages take no memory until they are first written, and unmapping returns
// them at once, whatever the allocator would have kept for reuse.
class MemoryMapping {
 public:
  MemoryMapping() = default;
  ~MemoryMapping() { reset(); }
  MemoryMapping(MemoryMapping&& other) noexcept;
  MemoryMapping& operator=(MemoryMapping&& other) noexcept;
  MemoryMapping(const MemoryMapping&) = delete;
  MemoryMapping& operator=(const MemoryMapping&) = delete;

  // Maps `bytes` rounded up to whole pages, or resizes the mapping to that, keeping what it holds
  // (the pages move rather than being copied). False, and the mapping unchanged, when the system refuses.
  bool resize(std::size_t bytes);
  void reset();
  // Makes the pages of [from, to) resident at once, sparing a fault per page; false when the
  // system cannot (the pages then come on first write, as usual).
  bool prefault(std::size_t from, std::size_t to);

  char* data() const { return data_; }
  std::size_t size() const { return size_; }  // whole pages

  static std::size_t page_size();

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace nalvo::platform
