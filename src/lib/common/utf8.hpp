// UTF-8 well-formedness, for every text that crosses a boundary (files, names, bridge lines).
#pragma once

#include <string_view>

namespace nalvo {

// Shortest forms only, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace nalvo
