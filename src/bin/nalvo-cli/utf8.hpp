// UTF-8 validity: environment values and the bridge's reply must be well-formed text.
#pragma once

#include <string_view>

namespace nalvo::cli {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

}  // namespace nalvo::cli
