// Anonymous mappings over mmap, mremap and munmap.
#include "platform/memory_mapping.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace nalvo::platform {
namespace {

void* map_pages(std::size_t bytes) {
  return ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

// mremap moves the pages without copying them. ThreadSanitizer does not follow it, though, and takes
// what earlier owners of the new addresses did (a finished thread's stack) for races with ours: under
// it the pages are copied into a fresh mapping instead.
void* move_pages(void* data, std::size_t size, std::size_t bytes) {
#if defined(__SANITIZE_THREAD__)
  void* moved = map_pages(bytes);
  if (moved == MAP_FAILED) return moved;
  std::memcpy(moved, data, std::min(size, bytes));
  ::munmap(data, size);
  return moved;
#else
  return ::mremap(data, size, bytes, MREMAP_MAYMOVE);
#endif
}

}  // namespace

MemoryMapping::MemoryMapping(MemoryMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MemoryMapping& MemoryMapping::operator=(MemoryMapping&& other) noexcept {
  if (this != &other) {
    reset();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

std::size_t MemoryMapping::page_size() {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

bool MemoryMapping::resize(std::size_t bytes) {
  const std::size_t pages = (bytes + page_size() - 1) / page_size() * page_size();
  if (pages == size_) return true;
  if (pages == 0) {
    reset();
    return true;
  }
  void* moved = data_ == nullptr ? map_pages(pages) : move_pages(data_, size_, pages);
  if (moved == MAP_FAILED) return false;
  data_ = static_cast<char*>(moved);
  size_ = pages;
  return true;
}

bool MemoryMapping::prefault(std::size_t from, std::size_t to) {
  return ::madvise(data_ + from, to - from, MADV_POPULATE_WRITE) == 0;
}

void MemoryMapping::reset() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace nalvo::platform
