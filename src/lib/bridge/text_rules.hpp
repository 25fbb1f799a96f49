// Unicode white-space trimming and lower-casing, as labels and request lines are compared.
#pragma once

#include <string>
#include <string_view>

namespace nalvo::bridge {

// `text` without the Unicode white-space characters at both ends; `text` must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// Full Unicode lower-casing (not locale-tailored) of UTF-8 text.
std::string lower_case(std::string_view text);

// The key labels are compared by: trimmed, then lower-cased.
std::string label_key(std::string_view label);

}  // namespace nalvo::bridge
