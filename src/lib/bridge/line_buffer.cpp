// Line bytes on the heap while short, in a mapping of their own once long.
#include "bridge/line_buffer.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace nalvo::bridge {

LineBuffer::LineBuffer(LineBuffer&& other) noexcept
    : heap_(std::move(other.heap_)),
      heap_capacity_(std::exchange(other.heap_capacity_, 0)),
      mapping_(std::move(other.mapping_)),
      size_(std::exchange(other.size_, 0)),
      written_(std::exchange(other.written_, 0)) {}

LineBuffer& LineBuffer::operator=(LineBuffer&& other) noexcept {
  if (this != &other) {
    heap_ = std::move(other.heap_);
    heap_capacity_ = std::exchange(other.heap_capacity_, 0);
    mapping_ = std::move(other.mapping_);
    size_ = std::exchange(other.size_, 0);
    written_ = std::exchange(other.written_, 0);
  }
  return *this;
}

bool LineBuffer::append(std::string_view bytes) {
  if (!reserve(size_ + bytes.size())) return false;
  char* end = (mapped() ? mapping_.data() : heap_.get()) + size_;
  std::memcpy(end, bytes.data(), bytes.size());
  size_ += bytes.size();
  if (mapped()) written_ = std::max(written_, size_);
  return true;
}

// Room for `needed` bytes, doubling so that a line of n bytes costs few moves; from `mapped_from`
// on in a mapping, whose growth moves pages instead of copying them.
bool LineBuffer::reserve(std::size_t needed) {
  const std::size_t capacity = mapped() ? mapping_.size() : heap_capacity_;
  if (needed <= capacity) return true;
  const std::size_t grown = std::max(needed, capacity * 2);
  if (mapped()) return mapping_.resize(grown);
  if (grown >= mapped_from) {
    if (!mapping_.resize(grown)) return false;
    if (size_ > 0) std::memcpy(mapping_.data(), heap_.get(), size_);
    written_ = size_;
    heap_.reset();
    heap_capacity_ = 0;
    return true;
  }
  std::unique_ptr<char[]> bigger(new (std::nothrow) char[grown]);
  if (!bigger) return false;
  if (size_ > 0) std::memcpy(bigger.get(), heap_.get(), size_);
  heap_ = std::move(bigger);
  heap_capacity_ = grown;
  return true;
}

void LineBuffer::truncate(std::size_t size) { size_ = std::min(size_, size); }

void LineBuffer::release() { *this = LineBuffer(); }

std::size_t LineBuffer::held_bytes() const {
  if (!mapped()) return heap_capacity_;
  const std::size_t page = platform::MemoryMapping::page_size();
  return (written_ + page - 1) / page * page;
}

}  // namespace nalvo::bridge
