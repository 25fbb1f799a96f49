// Trimming of white space (the Unicode White_Space characters) at both ends of UTF-8 text.
#pragma once

#include <string_view>

namespace nalvo::store {

std::string_view trim_white_space(std::string_view text);

}  // namespace nalvo::store
