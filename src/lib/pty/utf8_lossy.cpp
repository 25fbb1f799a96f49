// Lossy UTF-8 decoding with an ASCII fast path: terminal output is mostly ASCII.
#include "pty/utf8_lossy.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace nalvo::pty {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the run of ASCII bytes starting at `from`.
std::size_t ascii_run(const unsigned char* bytes, std::size_t from, std::size_t size) {
  std::size_t at = from;
  while (at + 8 <= size) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    if (word & 0x8080808080808080ULL) break;
    at += 8;
  }
  while (at < size && bytes[at] < 0x80) ++at;
  return at - from;
}

// The length a lead byte announces (0 when it starts no sequence) and the range of its second byte.
int sequence_length(unsigned char lead, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    return 4;
  }
  return 0;
}

}  // namespace

// Valid stretches are copied whole; only a broken sequence interrupts the copy.
std::string utf8_lossy(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::string out;
  std::size_t kept_from = 0;  // start of the valid stretch not yet copied
  std::size_t at = 0;
  while (at < size) {
    at += ascii_run(bytes, at, size);
    if (at >= size) break;
    unsigned char low, high;
    int length = sequence_length(bytes[at], low, high);
    // Take as many bytes as continue the sequence validly.
    int valid = length == 0 ? 0 : 1;
    while (valid < length && at + valid < size) {
      unsigned char next = bytes[at + valid];
      if (next < (valid == 1 ? low : 0x80) || next > (valid == 1 ? high : 0xBF)) break;
      ++valid;
    }
    if (length != 0 && valid == length) {
      at += length;
      continue;
    }
    if (out.capacity() == 0) out.reserve(size + 16);
    out.append(text.data() + kept_from, at - kept_from);
    out.append(replacement);
    at += std::max(valid, 1);
    kept_from = at;
  }
  if (kept_from == 0) return std::string(text);
  out.append(text.data() + kept_from, size - kept_from);
  return out;
}

}  // namespace nalvo::pty
