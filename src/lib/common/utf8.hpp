// UTF-8 well-formedness, for every text that crosses a boundary (files, names, bridge lines), and its encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nalvo {

// Shortest forms only, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Appends one code point (at most U+10FFFF) in UTF-8.
void append_utf8(std::string& out, std::uint32_t code_point);

}  // namespace nalvo
