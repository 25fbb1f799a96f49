// Bytes to UTF-8 text, with each invalid sequence replaced by U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace nalvo::pty {

// Each maximal prefix of a valid sequence that breaks off, and each byte that starts none,
// becomes one U+FFFD; valid sequences are kept as they are.
std::string utf8_lossy(std::string_view bytes);

}  // namespace nalvo::pty
