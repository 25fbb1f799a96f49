// Line bytes on the heap while short, in a mapping of their own once long.
#include "bridge/line_buffer.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace nalvo::bridge {
namespace {

constexpr std::size_t kResidentStretch = 256 * 1024;

std::size_t round_up(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

LineBuffer::LineBuffer(LineBuffer&& other) noexcept
    : heap_(std::move(other.heap_)),
      heap_capacity_(std::exchange(other.heap_capacity_, 0)),
      mapping_(std::move(other.mapping_)),
      size_(std::exchange(other.size_, 0)),
      resident_(std::exchange(other.resident_, 0)) {}

LineBuffer& LineBuffer::operator=(LineBuffer&& other) noexcept {
  if (this != &other) {
    heap_ = std::move(other.heap_);
    heap_capacity_ = std::exchange(other.heap_capacity_, 0);
    mapping_ = std::move(other.mapping_);
    size_ = std::exchange(other.size_, 0);
    resident_ = std::exchange(other.resident_, 0);
  }
  return *this;
}

bool LineBuffer::append(std::string_view bytes) {
  if (!reserve(size_ + bytes.size())) return false;
  if (mapped()) make_resident_through(size_ + bytes.size());
  char* end = (mapped() ? mapping_.data() : heap_.get()) + size_;
  std::memcpy(end, bytes.data(), bytes.size());
  size_ += bytes.size();
  if (mapped()) resident_ = std::max(resident_, size_);
  return true;
}

// Faults the mapping's pages in ahead of the writes, a stretch at a time: one call costs far less
// than a fault per page (in a virtual machine above all), and a storm's lines are written anew
// into fresh pages every time.
void LineBuffer::make_resident_through(std::size_t end) {
  if (end <= resident_) return;
  const std::size_t page = platform::MemoryMapping::page_size();
  const std::size_t to = std::min(mapping_.size(), round_up(end, kResidentStretch));
  if (mapping_.prefault(resident_ / page * page, to)) resident_ = to;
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
    resident_ = size_;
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
  return mapped() ? round_up(resident_, platform::MemoryMapping::page_size()) : heap_capacity_;
}

}  // namespace nalvo::bridge
