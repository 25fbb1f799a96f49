// UTF-8 well-formedness, shared by the request decoder and the reply writer.
#pragma once

#include <string_view>

namespace nalvo::bridge::detail {

// Shortest forms only, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace nalvo::bridge::detail
