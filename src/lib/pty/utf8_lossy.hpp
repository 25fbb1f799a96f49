// Bytes to UTF-8 text, with each invalid sequence replaced by U+FFFD; alone, or fused with JSON escaping.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nalvo::pty {

// Each maximal prefix of a valid sequence that breaks off, and each byte that starts none,
// becomes one U+FFFD; valid sequences are kept as they are.
std::string utf8_lossy(std::string_view bytes);

// Room `write_lossy_json_string` may use for `size` input bytes: a control byte becomes six.
constexpr std::size_t lossy_json_room(std::size_t size) { return 6 * size + 8; }

// What `write_lossy_json_string` wrote: where it ended, and the length of the text in UTF-16 code
// units, as the page's strings count it once read back.
struct LossyJsonText {
  char* end;
  std::size_t utf16_units;
};

// Writes `bytes` at `out` as the inside of a JSON string, in one pass: the text `utf8_lossy` gives,
// escaped exactly as the core's JSON writer escapes it (quote, backslash, the short escapes, other
// control bytes as \u00xx; DEL and every character above it kept). `out` has `lossy_json_room` bytes.
LossyJsonText write_lossy_json_string(std::string_view bytes, char* out);

}  // namespace nalvo::pty
