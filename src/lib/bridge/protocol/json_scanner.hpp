// Byte-level JSON scanning for the request decoder: tokens, skipped values, positions and faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace nalvo::bridge::detail {

// A decoding failure. `index` is the byte offset the message is reported at;
// it stays unset for faults found by the record layer, which places them once
// it has finished with the enclosing object or array.
struct DecodeFault {
  std::string message;
  std::optional<std::size_t> index;
};

// A number as read: unsigned, negative integer, or floating point.
using ScannedNumber = std::variant<std::uint64_t, std::int64_t, double>;

// The decoder's fixed messages.
inline constexpr const char* kEofWhileParsingList = "EOF while parsing a list";
inline constexpr const char* kEofWhileParsingObject = "EOF while parsing an object";
inline constexpr const char* kEofWhileParsingString = "EOF while parsing a string";
inline constexpr const char* kEofWhileParsingValue = "EOF while parsing a value";
inline constexpr const char* kExpectedColon = "expected `:`";
inline constexpr const char* kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr const char* kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr const char* kExpectedSomeIdent = "expected ident";
inline constexpr const char* kExpectedSomeValue = "expected value";
inline constexpr const char* kInvalidEscape = "invalid escape";
inline constexpr const char* kInvalidNumber = "invalid number";
inline constexpr const char* kNumberOutOfRange = "number out of range";
inline constexpr const char* kInvalidUnicodeCodePoint = "invalid unicode code point";
inline constexpr const char* kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr const char* kKeyMustBeAString = "key must be a string";
inline constexpr const char* kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
inline constexpr const char* kTrailingComma = "trailing comma";
inline constexpr const char* kTrailingCharacters = "trailing characters";
inline constexpr const char* kUnexpectedEndOfHexEscape = "unexpected end of hex escape";

inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Reads one text front to back. Faults are thrown as DecodeFault and never
// leave the decoder.
class JsonScanner {
 public:
  explicit JsonScanner(std::string_view text) : text_(text) {}

  std::size_t index() const { return index_; }
  std::optional<unsigned char> peek() const;
  unsigned char peek_or_null() const { return peek().value_or(0); }
  void eat() { ++index_; }
  std::optional<unsigned char> next();

  // Skips space, tab, line feed and carriage return; answers the byte after them.
  std::optional<unsigned char> skip_whitespace();

  // Fault at the bytes read so far / at the byte being looked at.
  [[noreturn]] void fail_here(std::string message) const;
  [[noreturn]] void fail_peek(std::string message) const;

  // The rest of a keyword whose first letter was eaten ("ull" of null).
  void parse_ident(std::string_view rest);
  // A string whose opening quote was eaten, unescaped; escapes must pair surrogates.
  std::string parse_string();
  // A number whose sign (if any) was eaten.
  ScannedNumber parse_number(bool positive);
  // Any value, read only to be checked and dropped.
  void skip_value();

 private:
  unsigned char next_in_string();
  unsigned char peek_in_string() const;
  std::uint16_t decode_hex_escape();
  void parse_escape(std::string& out);
  void parse_unicode_escape(std::string& out);
  void skip_string();
  void skip_escape();
  void skip_integer();
  void skip_decimal();
  void skip_exponent();
  void skip_key_and_colon();
  ScannedNumber parse_integer_tail(bool positive, std::uint64_t significand);
  double parse_long_integer(bool positive, std::uint64_t significand);
  double parse_decimal(bool positive, std::uint64_t significand, std::int32_t exponent_before_point);
  double parse_decimal_overflow(bool positive, std::uint64_t significand, std::int32_t exponent);
  double parse_exponent(bool positive, std::uint64_t significand, std::int32_t starting_exponent);
  double parse_exponent_overflow(bool positive, bool zero_significand, bool positive_exponent);
  double double_from_parts(bool positive, std::uint64_t significand, std::int32_t exponent);

  std::string_view text_;
  std::size_t index_ = 0;
};

// " at line L column C" for a byte offset: lines from 1, columns as bytes since the line's start.
std::string describe_position(std::string_view text, std::size_t index);

}  // namespace nalvo::bridge::detail
