// The URL standard's percent-encode sets and its percent-decoding.
#include "url/browser_url_text.hpp"

namespace nalvo::url {

namespace {

bool in_set(unsigned char byte, PercentEncodeSet set) {
  // Bytes outside printable ASCII, DEL included, are encoded in every set. The switch only adds
  // each set's printable extras, and userinfo has the most.
  if (byte < 0x20 || byte > 0x7e) return true;
  std::string_view extra;
  switch (set) {
    case PercentEncodeSet::c0_control: extra = ""; break;
    case PercentEncodeSet::fragment: extra = " \"<>`"; break;
    case PercentEncodeSet::query: extra = " \"#<>"; break;
    case PercentEncodeSet::special_query: extra = " \"#<>'"; break;
    case PercentEncodeSet::path: extra = " \"#<>?`{}"; break;
    case PercentEncodeSet::userinfo: extra = " \"#<>?`{}/:;=@[\\]^|"; break;
  }
  return extra.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Only called on checked hex digits, so anything that is not a digit or a lower-case letter is an
// upper-case "A" to "F".
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace

std::string ascii_lowered(std::string_view text) {
  std::string lowered(text);
  // Only "A" to "Z" change; UTF-8 bytes above 0x7F pass through unchanged.
  for (char& c : lowered) c = ascii_lower(c);
  return lowered;
}

// Only `text` is folded, so `lower` must already be lower case: ("%2E", "%2e") matches, but
// ("%2e", "%2E") does not.
bool equals_ascii_folded(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (ascii_lower(text[i]) != lower[i]) return false;
  return true;
}

void append_percent_encoded(std::string& out, unsigned char byte, PercentEncodeSet set) {
  if (!in_set(byte, set)) {
    out += static_cast<char>(byte);
    return;
  }
  // Uses upper-case hex: a space in a path becomes "%20", and the byte 0xC3 becomes "%C3".
  constexpr char digits[] = "0123456789ABCDEF";
  out += '%';
  out += digits[byte >> 4];
  out += digits[byte & 0xf];
}

std::string percent_encoded(std::string_view text, PercentEncodeSet set) {
  std::string out;
  for (char c : text) append_percent_encoded(out, static_cast<unsigned char>(c), set);
  return out;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The test i + 2 < size makes sure both digits exist, so a trailing "%4" is copied unchanged.
    // Decoded bytes may be non-ASCII.
    if (text[i] == '%' && i + 2 < text.size() && is_ascii_hex_digit(text[i + 1]) && is_ascii_hex_digit(text[i + 2])) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace nalvo::url
