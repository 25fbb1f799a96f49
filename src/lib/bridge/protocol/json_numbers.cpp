// Number scanning for the request decoder: integers, long integers, fractions and exponents.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "bridge/protocol/json_scanner.hpp"

namespace nalvo::bridge::detail {

namespace {

// Whether `value * 10 + digit` would pass `limit`.
template <class T>
bool overflows(T value, T digit, T limit) {
  // True when value * 10 + digit passes limit: value is above limit / 10, or equal to it with
  // digit above limit's last digit. For the uint64 maximum the cut is 1844674407370955161 with
  // digits above 5.
  return value >= limit / 10 && (value > limit / 10 || digit > limit % 10);
}

// Powers of ten 1e0 to 1e308, each the nearest double.
const std::array<double, 309>& powers_of_ten() {
  // Built once, on first use, by parsing "1eN" with from_chars, which gives the nearest double;
  // the table stops at 1e308, the largest power of ten a double holds.
  static const std::array<double, 309> table = [] {
    std::array<double, 309> values{};
    for (int i = 0; i < 309; ++i) {
      std::string literal = "1e" + std::to_string(i);
      std::from_chars(literal.data(), literal.data() + literal.size(), values[i]);
    }
    return values;
  }();
  return table;
}

}  // namespace

ScannedNumber JsonScanner::parse_number(bool positive) {
  auto first = next();
  if (!first) fail_here(kEofWhileParsingValue);
  // A leading zero ends the integer digits, so "01" fails, reported after the second digit.
  if (*first == '0') {
    if (is_digit(peek_or_null())) fail_peek(kInvalidNumber);
    return parse_integer_tail(positive, 0);
  }
  if (!is_digit(*first)) fail_here(kInvalidNumber);
  std::uint64_t significand = *first - '0';
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  while (is_digit(peek_or_null())) {
    std::uint64_t digit = peek_or_null() - '0';
    // The overflowing digit is left unread for parse_long_integer to count: 18446744073709551616
    // keeps 1844674407370955161 and exponent 1.
    if (overflows(significand, digit, kMax)) return parse_long_integer(positive, significand);
    eat();
    significand = significand * 10 + digit;
  }
  return parse_integer_tail(positive, significand);
}

// After the integer digits: a fraction, an exponent, or a whole number. A
// negative number that does not fit an int64 (and -0) becomes floating point.
ScannedNumber JsonScanner::parse_integer_tail(bool positive, std::uint64_t significand) {
  unsigned char c = peek_or_null();
  if (c == '.') return parse_decimal(positive, significand, 0);
  if (c == 'e' || c == 'E') return parse_exponent(positive, significand, 0);
  if (positive) return significand;
  // Wraps in unsigned arithmetic: "-5" gives 2^64 - 5, which reads back as -5. The result is
  // non-negative only for 0 and for magnitudes above 2^63, so those come back as doubles.
  auto negated = static_cast<std::int64_t>(0 - significand);
  if (negated >= 0) return -static_cast<double>(significand);
  return negated;
}

// An integer past 64 bits keeps its first digits and counts the rest as a power of ten.
double JsonScanner::parse_long_integer(bool positive, std::uint64_t significand) {
  // Each further digit only raises the exponent; the byte that ends the number is left unread.
  std::int32_t exponent = 0;
  for (;;) {
    unsigned char c = peek_or_null();
    if (is_digit(c)) {
      eat();
      ++exponent;
    } else if (c == '.') {
      return parse_decimal(positive, significand, exponent);
    } else if (c == 'e' || c == 'E') {
      return parse_exponent(positive, significand, exponent);
    } else {
      return double_from_parts(positive, significand, exponent);
    }
  }
}

double JsonScanner::parse_decimal(bool positive, std::uint64_t significand, std::int32_t exponent_before_point) {
  // Eats the point; each fraction digit joins the significand and lowers the exponent by one, so
  // "1.25" gives 125 and -2.
  eat();
  std::int32_t exponent_after_point = 0;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  while (is_digit(peek_or_null())) {
    std::uint64_t digit = peek_or_null() - '0';
    if (overflows(significand, digit, kMax))
      return parse_decimal_overflow(positive, significand, exponent_before_point + exponent_after_point);
    eat();
    significand = significand * 10 + digit;
    --exponent_after_point;
  }
  // "1." at the end reports EOF; "1.x" reports an invalid number just after the x.
  if (exponent_after_point == 0) fail_peek(peek() ? kInvalidNumber : kEofWhileParsingValue);
  std::int32_t exponent = exponent_before_point + exponent_after_point;
  unsigned char c = peek_or_null();
  if (c == 'e' || c == 'E') return parse_exponent(positive, significand, exponent);
  return double_from_parts(positive, significand, exponent);
}

double JsonScanner::parse_decimal_overflow(bool positive, std::uint64_t significand, std::int32_t exponent) {
  while (is_digit(peek_or_null())) eat();
  unsigned char c = peek_or_null();
  if (c == 'e' || c == 'E') return parse_exponent(positive, significand, exponent);
  return double_from_parts(positive, significand, exponent);
}

double JsonScanner::parse_exponent(bool positive, std::uint64_t significand, std::int32_t starting_exponent) {
  // Eats the e and an optional sign; "1e" reports EOF and "1e+x" an invalid number.
  eat();
  bool positive_exponent = true;
  unsigned char sign = peek_or_null();
  if (sign == '+' || sign == '-') {
    eat();
    positive_exponent = sign == '+';
  }
  auto first = next();
  if (!first) fail_here(kEofWhileParsingValue);
  if (!is_digit(*first)) fail_here(kInvalidNumber);
  std::int32_t exponent = *first - '0';
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  while (is_digit(peek_or_null())) {
    std::int32_t digit = peek_or_null() - '0';
    eat();
    if (overflows(exponent, digit, kMax)) return parse_exponent_overflow(positive, significand == 0, positive_exponent);
    exponent = exponent * 10 + digit;
  }
  // Summed in 64 bits, then clamped to int32; "1.5e3" gives significand 15 and exponent -1 + 3 =
  // 2, so 1500.
  std::int64_t total = positive_exponent ? std::int64_t(starting_exponent) + exponent
                                         : std::int64_t(starting_exponent) - exponent;
  total = std::clamp<std::int64_t>(total, std::numeric_limits<std::int32_t>::min(), kMax);
  return double_from_parts(positive, significand, static_cast<std::int32_t>(total));
}

// An exponent past 32 bits: zero for a zero significand or a negative exponent, else out of range.
double JsonScanner::parse_exponent_overflow(bool positive, bool zero_significand, bool positive_exponent) {
  // "1e99999999999" is out of range; "0e99999999999" and "1e-99999999999" eat the remaining digits
  // and give a zero with the number's sign.
  if (!zero_significand && positive_exponent) fail_here(kNumberOutOfRange);
  while (is_digit(peek_or_null())) eat();
  return positive ? 0.0 : -0.0;
}

// significand * 10^exponent by one multiplication or division with a table
// power; this (not the correctly rounded value) is what the decoder reports.
double JsonScanner::double_from_parts(bool positive, std::uint64_t significand, std::int32_t exponent) {
  const auto& powers = powers_of_ten();
  double value = static_cast<double>(significand);
  std::int64_t exp = exponent;
  for (;;) {
    std::int64_t magnitude = exp < 0 ? -exp : exp;
    if (magnitude < static_cast<std::int64_t>(powers.size())) {
      if (exp >= 0) {
        value *= powers[magnitude];
        // Only multiplying can overflow: "2e308" gives infinity and fails.
        if (std::isinf(value)) fail_here(kNumberOutOfRange);
      } else {
        value /= powers[magnitude];
      }
      break;
    }
    // Past the table, zero stays zero, as in "0e999". A positive exponent fails, since a nonzero
    // significand times more than 1e308 is infinite. A negative one divides by 1e308 and loops, so
    // 5e-400 becomes 5e-308 with exponent -92.
    if (value == 0.0) break;
    if (exp >= 0) fail_here(kNumberOutOfRange);
    value /= 1e308;
    exp += 308;
  }
  // The sign is applied last, so negative underflows give -0.0.
  return positive ? value : -value;
}

void JsonScanner::skip_integer() {
  // Checks form only, never range, so "1e99999999999" passes here. A missing byte reads as 0 and
  // is reported as an invalid number.
  unsigned char first = next().value_or(0);
  if (first == '0') {
    if (is_digit(peek_or_null())) fail_peek(kInvalidNumber);
  } else if (is_digit(first)) {
    while (is_digit(peek_or_null())) eat();
  } else {
    fail_here(kInvalidNumber);
  }
  unsigned char c = peek_or_null();
  if (c == '.') return skip_decimal();
  if (c == 'e' || c == 'E') return skip_exponent();
}

void JsonScanner::skip_decimal() {
  eat();
  bool any_digit = false;
  while (is_digit(peek_or_null())) {
    eat();
    any_digit = true;
  }
  if (!any_digit) fail_peek(kInvalidNumber);
  unsigned char c = peek_or_null();
  if (c == 'e' || c == 'E') skip_exponent();
}

void JsonScanner::skip_exponent() {
  eat();
  unsigned char sign = peek_or_null();
  if (sign == '+' || sign == '-') eat();
  // The end of the text counts as a non-digit here.
  if (!is_digit(next().value_or(0))) fail_here(kInvalidNumber);
  while (is_digit(peek_or_null())) eat();
}

}  // namespace nalvo::bridge::detail
