// Lossy UTF-8 decoding, alone or fused with JSON escaping; fast paths for ASCII, which terminal output mostly is.
#include "pty/utf8_lossy.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace nalvo::pty {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";
constexpr std::uint64_t every_byte = 0x0101010101010101ULL;
constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

std::uint64_t load_word(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

// Length of the run of ASCII bytes starting at `from`.
std::size_t ascii_run(const unsigned char* bytes, std::size_t from, std::size_t size) {
  std::size_t at = from;
  while (at + 8 <= size && (load_word(bytes + at) & high_bits) == 0) at += 8;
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

// The sequence at `at` (a byte of 0x80 or more): its bytes when it is valid, else how many bytes
// its one replacement character stands for.
struct Sequence {
  std::size_t length;
  bool valid;
};

Sequence next_sequence(const unsigned char* bytes, std::size_t at, std::size_t size) {
  unsigned char low, high;
  int length = sequence_length(bytes[at], low, high);
  // Take as many bytes as continue the sequence validly.
  int valid = length == 0 ? 0 : 1;
  while (valid < length && at + valid < size) {
    unsigned char next = bytes[at + valid];
    if (next < (valid == 1 ? low : 0x80) || next > (valid == 1 ? high : 0xBF)) break;
    ++valid;
  }
  if (length != 0 && valid == length) return {static_cast<std::size_t>(length), true};
  return {static_cast<std::size_t>(std::max(valid, 1)), false};
}

// What JSON makes of each ASCII byte: the byte itself (length 1) or its escape. Eight bytes, so an
// entry is copied whole and the output advanced by its length.
struct Escape {
  char text[7];
  unsigned char length;
};

constexpr std::array<Escape, 128> ascii_escapes = [] {
  std::array<Escape, 128> table{};
  constexpr char hex[] = "0123456789abcdef";
  for (int byte = 0; byte < 128; ++byte) {
    Escape& escape = table[byte];
    char letter = byte == '"' ? '"' : byte == '\\' ? '\\' : byte == '\b' ? 'b' : byte == '\f' ? 'f'
                : byte == '\n' ? 'n' : byte == '\r' ? 'r' : byte == '\t' ? 't' : 0;
    if (letter != 0) {
      escape = {{'\\', letter}, 2};
    } else if (byte < 0x20) {
      escape = {{'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 15]}, 6};
    } else {
      escape = {{static_cast<char>(byte)}, 1};
    }
  }
  return table;
}();

// Whether none of the eight bytes needs anything but a copy: ASCII, not a control byte, quote or backslash.
bool all_plain(std::uint64_t word) {
  std::uint64_t quote = word ^ (every_byte * '"');
  std::uint64_t backslash = word ^ (every_byte * '\\');
  std::uint64_t below_space = (word - every_byte * 0x20) & ~word;
  std::uint64_t quote_zero = (quote - every_byte) & ~quote;
  std::uint64_t backslash_zero = (backslash - every_byte) & ~backslash;
  return ((word | below_space | quote_zero | backslash_zero) & high_bits) == 0;
}

// Writes one ASCII byte as JSON has it: an entry is stored whole, the output advanced by its length.
char* write_ascii(unsigned char byte, char* out) {
  const Escape& escape = ascii_escapes[byte];
  std::memcpy(out, &escape, sizeof escape);
  return out + escape.length;
}

// Writes the character at `at` (a byte of 0x80 or more), or its replacement; answers the bytes it took.
// `merged` grows by the bytes beyond the character's UTF-16 length (a four-byte one is a surrogate pair).
std::size_t write_sequence(const unsigned char* bytes, std::size_t at, std::size_t size, char*& out,
                           std::size_t& merged) {
  Sequence sequence = next_sequence(bytes, at, size);
  if (sequence.valid) {
    std::memcpy(out, bytes + at, sequence.length);
    out += sequence.length;
    merged += sequence.length == 4 ? 2 : sequence.length - 1;
  } else {
    std::memcpy(out, replacement.data(), replacement.size());
    out += replacement.size();
    merged += sequence.length - 1;
  }
  return sequence.length;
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
    Sequence sequence = next_sequence(bytes, at, size);
    if (!sequence.valid) {
      if (out.capacity() == 0) out.reserve(size + 16);
      out.append(text.data() + kept_from, at - kept_from);
      out.append(replacement);
      kept_from = at + sequence.length;
    }
    at += sequence.length;
  }
  if (kept_from == 0) return std::string(text);
  out.append(text.data() + kept_from, size - kept_from);
  return out;
}

// Eight bytes at a time: copied whole when all are plain, escaped byte by byte from a table when all are
// ASCII, and up to the first character above ASCII otherwise, which is then checked on its own. Every
// input byte is one UTF-16 unit except those a character above ASCII merges.
LossyJsonText write_lossy_json_string(std::string_view text, char* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t at = 0;
  std::size_t merged = 0;
  while (at + 8 <= size) {
    std::uint64_t word = load_word(bytes + at);
    if (all_plain(word)) {
      std::memcpy(out, &word, 8);
      out += 8;
      at += 8;
      continue;
    }
    std::uint64_t high = word & high_bits;
    std::size_t ascii = high == 0 ? 8 : static_cast<std::size_t>(__builtin_ctzll(high)) / 8;
    for (std::size_t k = 0; k < ascii; ++k) out = write_ascii(bytes[at + k], out);
    at += ascii;
    if (ascii < 8) at += write_sequence(bytes, at, size, out, merged);
  }
  while (at < size) {
    if (bytes[at] < 0x80) out = write_ascii(bytes[at++], out);
    else at += write_sequence(bytes, at, size, out, merged);
  }
  return {out, size - merged};
}

}  // namespace nalvo::pty
