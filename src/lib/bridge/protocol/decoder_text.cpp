// Texts for unexpected values in decoder messages: plain-decimal numbers and quoted strings.
#include "bridge/protocol/decoder_text.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace nalvo::bridge::detail {

namespace {

// Shortest round-trip digits of |value| laid out without an exponent.
std::string plain_decimal(double value) {
  // Starts from the `to_chars` scientific form, whose digits are the shortest that read back to
  // the same double, then moves the point: 1.5e-7 gives digits 15 and point -6, so "0.00000015";
  // 1.5e3 gives point 4, so "1500".
  std::array<char, 64> buffer{};
  auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific).ptr;
  std::string_view text(buffer.data(), end - buffer.data());
  std::string sign;
  if (!text.empty() && text.front() == '-') {
    sign = "-";
    text.remove_prefix(1);
  }
  std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // value = 0.DIGITS * 10^point
  int point = exponent + 1;
  // Zero, printed as 0e+00, keeps its one digit and returns "0", or "-0" for negative zero.
  if (digits == "0") return sign + "0";
  if (point <= 0) return sign + "0." + std::string(-point, '0') + digits;
  if (point >= static_cast<int>(digits.size())) return sign + digits + std::string(point - digits.size(), '0');
  return sign + digits.substr(0, point) + "." + digits.substr(point);
}

// Code point ranges shown as \u{..}: controls, format characters, separators
// other than the space, private use, non-characters and the common combining marks.
constexpr std::pair<std::uint32_t, std::uint32_t> kEscapedRanges[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00A0, 0x00A0},   {0x00AD, 0x00AD},   {0x0300, 0x036F},
    {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF},   {0x05C1, 0x05C2},   {0x05C4, 0x05C5},
    {0x05C7, 0x05C7},   {0x0600, 0x0605},   {0x0610, 0x061A},   {0x061C, 0x061C},   {0x064B, 0x065F},
    {0x0670, 0x0670},   {0x06D6, 0x06DD},   {0x06DF, 0x06E4},   {0x06E7, 0x06E8},   {0x06EA, 0x06ED},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x1680, 0x1680},   {0x180E, 0x180E},
    {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},
    {0x2066, 0x206F},   {0x20D0, 0x20F0},   {0x3000, 0x3000},   {0x302A, 0x302F},   {0x3099, 0x309A},
    {0xE000, 0xF8FF},   {0xFDD0, 0xFDEF},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},   {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},   {0xFFFE, 0xFFFF},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
};

bool shown_escaped(std::uint32_t code_point) {
  // U+FFFE and U+FFFF repeat at the end of each plane, for example 0x1FFFF, so one mask test
  // covers them all before the table is scanned.
  if ((code_point & 0xFFFE) == 0xFFFE) return true;  // non-characters of every plane
  for (auto [low, high] : kEscapedRanges)
    if (code_point >= low && code_point <= high) return true;
  return false;
}

std::string hex_escape(std::uint32_t code_point) {
  std::array<char, 16> buffer{};
  auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), code_point, 16).ptr;
  return "\\u{" + std::string(buffer.data(), end) + "}";
}

}  // namespace

// Integers keep their exact text whether they were scanned signed or unsigned; only doubles go
// through `plain_decimal`.
std::string describe_number(const ScannedNumber& number) {
  if (auto* value = std::get_if<std::uint64_t>(&number)) return "integer `" + std::to_string(*value) + "`";
  if (auto* value = std::get_if<std::int64_t>(&number)) return "integer `" + std::to_string(*value) + "`";
  return "floating point `" + plain_decimal(std::get<double>(number)) + "`";
}

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    // The length is read from the lead byte alone and clamped to what remains, so a sequence cut
    // at the end never reads past the text.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    length = std::min(length, text.size() - i);
    // `0x7F >> length` keeps the lead byte's payload bits; for é, bytes C3 A9, 0xC3 & 0x1F is 3
    // and (3 << 6) | 0x29 is 0xE9.
    std::uint32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) code_point = (code_point << 6) | (text[i + k] & 0x3F);
    switch (code_point) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case 0: out += "\\0"; break;
      default:
        // Other characters are copied as their raw bytes unless the ranges mark them for a hex
        // escape.
        if (shown_escaped(code_point)) out += hex_escape(code_point);
        else out.append(text.substr(i, length));
    }
    i += length;
  }
  return out + "\"";
}

}  // namespace nalvo::bridge::detail
