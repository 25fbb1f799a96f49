// Character classes and percent-encoding of the URL standard, applied to UTF-8 bytes.
#pragma once

#include <string>
#include <string_view>

namespace nalvo::url {

// The percent-encode sets; each holds the C0 controls and every byte above 0x7E.
enum class PercentEncodeSet { c0_control, fragment, query, special_query, path, userinfo };

inline bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_hex_digit(int c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_lowered(std::string_view text);
bool equals_ascii_folded(std::string_view text, std::string_view lower);

// Appends `byte`, percent-encoded when `set` holds it (every non-ASCII byte is in every set).
void append_percent_encoded(std::string& out, unsigned char byte, PercentEncodeSet set);
std::string percent_encoded(std::string_view text, PercentEncodeSet set);
// "%41" becomes "A"; a "%" not followed by two hex digits stays as it is.
std::string percent_decoded(std::string_view text);

}  // namespace nalvo::url
