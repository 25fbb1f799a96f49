// Text rules over ICU, so trimming and lower-casing follow the Unicode tables.
#include "bridge/text_rules.hpp"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace nalvo::bridge {

std::string_view trim_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    // U8_NEXT gives a negative code point for an ill-formed sequence, which stops trimming as a
    // non-white-space character would.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  // The back scan stops at start, so all-white-space text yields an empty view.
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  // A view into the caller's text, valid only as long as that text is.
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::string lower_case(std::string_view text) {
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale applies no language-specific rules, and the result may differ in length from
  // the input.
  wide.toLower(icu::Locale::getRoot());
  std::string out;
  wide.toUTF8String(out);
  return out;
}

std::string label_key(std::string_view label) { return lower_case(trim_white_space(label)); }

}  // namespace nalvo::bridge
