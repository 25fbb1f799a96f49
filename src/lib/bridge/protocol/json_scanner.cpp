// Byte-level JSON scanning: whitespace, keywords, strings and skipped values, with the decoder's messages.
#include "bridge/protocol/json_scanner.hpp"

#include <algorithm>
#include <vector>

#include "common/utf8.hpp"

namespace nalvo::bridge::detail {

namespace {

// Bytes that end a plain run inside a string: controls, the quote, the backslash.
bool ends_plain_run(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

std::optional<unsigned> hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

}  // namespace

std::optional<unsigned char> JsonScanner::peek() const {
  if (index_ >= text_.size()) return std::nullopt;
  return static_cast<unsigned char>(text_[index_]);
}

std::optional<unsigned char> JsonScanner::next() {
  auto c = peek();
  if (c) ++index_;
  return c;
}

std::optional<unsigned char> JsonScanner::skip_whitespace() {
  while (auto c = peek()) {
    if (*c != ' ' && *c != '\n' && *c != '\t' && *c != '\r') return c;
    ++index_;
  }
  return std::nullopt;
}

void JsonScanner::fail_here(std::string message) const { throw DecodeFault{std::move(message), index_}; }

void JsonScanner::fail_peek(std::string message) const {
  throw DecodeFault{std::move(message), std::min(text_.size(), index_ + 1)};
}

void JsonScanner::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    auto c = next();
    if (!c) fail_here(kEofWhileParsingValue);
    if (*c != static_cast<unsigned char>(expected)) fail_here(kExpectedSomeIdent);
  }
}

// ---- strings ----

unsigned char JsonScanner::next_in_string() {
  auto c = next();
  if (!c) fail_here(kEofWhileParsingString);
  return *c;
}

unsigned char JsonScanner::peek_in_string() const {
  auto c = peek();
  if (!c) fail_here(kEofWhileParsingString);
  return *c;
}

// Four hex digits; a bad digit is reported just after it.
std::uint16_t JsonScanner::decode_hex_escape() {
  if (index_ + 4 > text_.size()) {
    index_ = text_.size();
    fail_here(kEofWhileParsingString);
  }
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    auto digit = hex_value(static_cast<unsigned char>(text_[index_]));
    ++index_;
    if (!digit) fail_here(kInvalidEscape);
    value = (value << 4) | *digit;
  }
  return static_cast<std::uint16_t>(value);
}

std::string JsonScanner::parse_string() {
  std::string out;
  for (;;) {
    std::size_t start = index_;
    while (index_ < text_.size() && !ends_plain_run(static_cast<unsigned char>(text_[index_]))) ++index_;
    out.append(text_.substr(start, index_ - start));
    if (index_ == text_.size()) fail_here(kEofWhileParsingString);
    auto c = static_cast<unsigned char>(text_[index_]);
    ++index_;
    if (c == '"') {
      if (!is_valid_utf8(out)) fail_here(kInvalidUnicodeCodePoint);
      return out;
    }
    if (c != '\\') fail_here(kControlCharacter);
    parse_escape(out);
  }
}

void JsonScanner::parse_escape(std::string& out) {
  switch (next_in_string()) {
    case '"': out += '"'; break;
    case '\\': out += '\\'; break;
    case '/': out += '/'; break;
    case 'b': out += '\b'; break;
    case 'f': out += '\f'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case 't': out += '\t'; break;
    case 'u': parse_unicode_escape(out); break;
    default: fail_here(kInvalidEscape);
  }
}

// A \u escape; a leading surrogate must be followed at once by \u and a trailing one.
void JsonScanner::parse_unicode_escape(std::string& out) {
  std::uint16_t first = decode_hex_escape();
  if (first >= 0xDC00 && first <= 0xDFFF) fail_here(kLoneLeadingSurrogate);
  if (first < 0xD800 || first > 0xDBFF) {
    append_utf8(out, first);
    return;
  }
  for (char expected : {'\\', 'u'}) {
    bool matches = peek_in_string() == static_cast<unsigned char>(expected);
    ++index_;
    if (!matches) fail_here(kUnexpectedEndOfHexEscape);
  }
  std::uint16_t second = decode_hex_escape();
  if (second < 0xDC00 || second > 0xDFFF) fail_here(kLoneLeadingSurrogate);
  append_utf8(out, 0x10000 + ((std::uint32_t(first) - 0xD800) << 10) + (std::uint32_t(second) - 0xDC00));
}

// A skipped string: escapes are checked for form only, and a control byte is
// reported before it rather than after.
void JsonScanner::skip_string() {
  for (;;) {
    while (index_ < text_.size() && !ends_plain_run(static_cast<unsigned char>(text_[index_]))) ++index_;
    if (index_ == text_.size()) fail_here(kEofWhileParsingString);
    auto c = static_cast<unsigned char>(text_[index_]);
    if (c == '"') {
      ++index_;
      return;
    }
    if (c != '\\') fail_here(kControlCharacter);
    ++index_;
    skip_escape();
  }
}

void JsonScanner::skip_escape() {
  switch (next_in_string()) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': return;
    case 'u': decode_hex_escape(); return;
    default: fail_here(kInvalidEscape);
  }
}

// ---- skipped values ----

// Any value, read only to be checked and dropped. Open arrays and objects are
// kept on a stack of their own, so nesting costs memory, not call frames, and
// any depth that fits in the line is accepted.
void JsonScanner::skip_value() {
  std::vector<unsigned char> open;  // brackets still open, innermost last
  for (;;) {
    auto c = skip_whitespace();
    if (!c) fail_peek(kEofWhileParsingValue);
    bool opened = false;
    switch (*c) {
      case 'n': eat(); parse_ident("ull"); break;
      case 't': eat(); parse_ident("rue"); break;
      case 'f': eat(); parse_ident("alse"); break;
      case '-': eat(); skip_integer(); break;
      case '"': eat(); skip_string(); break;
      case '[':
      case '{':
        eat();
        open.push_back(*c);
        opened = true;
        break;
      default:
        if (!is_digit(*c)) fail_peek(kExpectedSomeValue);
        skip_integer();
    }
    if (open.empty()) return;
    // Close every bracket that ends here, then step past the comma to the next item.
    for (bool accept_comma = !opened;;) {
      bool in_array = open.back() == '[';
      auto next = skip_whitespace();
      if (!next) fail_peek(in_array ? kEofWhileParsingList : kEofWhileParsingObject);
      if (*next == ',' && accept_comma) {
        eat();
        break;
      }
      if (*next != (in_array ? ']' : '}')) {
        if (accept_comma) fail_peek(in_array ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
        break;
      }
      eat();
      open.pop_back();
      if (open.empty()) return;
      accept_comma = true;
    }
    if (open.back() == '{') skip_key_and_colon();
  }
}

void JsonScanner::skip_key_and_colon() {
  auto c = skip_whitespace();
  if (!c) fail_peek(kEofWhileParsingObject);
  if (*c != '"') fail_peek(kKeyMustBeAString);
  eat();
  skip_string();
  auto colon = skip_whitespace();
  if (!colon) fail_peek(kEofWhileParsingObject);
  if (*colon != ':') fail_peek(kExpectedColon);
  eat();
}

std::string describe_position(std::string_view text, std::size_t index) {
  std::string_view before = text.substr(0, std::min(index, text.size()));
  std::size_t line_start = before.rfind('\n');
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  auto line = 1 + std::count(before.begin(), before.begin() + line_start, '\n');
  return " at line " + std::to_string(line) + " column " + std::to_string(index - line_start);
}

}  // namespace nalvo::bridge::detail
