// Domains go through IDNA (ICU's UTS #46); names that end in a number must be IPv4 addresses.
#include "url/browser_url_host.hpp"

#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "url/browser_url_text.hpp"

namespace nalvo::url {

namespace {

constexpr const char* invalid_ipv4 = "invalid IPv4 address";
constexpr const char* invalid_ipv6 = "invalid IPv6 address";
constexpr const char* invalid_character = "invalid domain character";
constexpr const char* invalid_idna = "invalid international domain name";

bool is_forbidden_host_byte(unsigned char c) {
  // NUL is tested on its own because a string_view built from this literal stops at the first NUL,
  // so find could never match it.
  return c == 0 || std::string_view("\t\n\r #/:<>?@[\\]^|").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_forbidden_domain_byte(unsigned char c) {
  // Applied after percent-decoding and IDNA, so a "%" that is still present, for example from
  // "%zz", is rejected.
  return is_forbidden_host_byte(c) || c < 0x20 || c == '%' || c == 0x7f;
}

std::vector<std::string_view> split_on_dots(std::string_view text) {
  // Always returns at least one part: "" gives {""} and "a..b." gives {"a", "", "b", ""}, so
  // callers may use back() without a check.
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// One dotted part: decimal, octal with a leading "0", or hex after "0x"; saturates far above 2^32.
std::optional<uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  unsigned radix = 10;
  // "0x" alone leaves an empty part and yields 0, a lone "0" stays decimal, and "08" fails as
  // octal.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : part) {
    unsigned digit;
    if (is_ascii_digit(c))
      digit = static_cast<unsigned>(c - '0');
    else if (radix == 16 && is_ascii_hex_digit(c))
      digit = static_cast<unsigned>(ascii_lower(c) - 'a' + 10);
    else
      return std::nullopt;
    if (digit >= radix) return std::nullopt;
    // Once value passes 2^40 it stops growing. This keeps the multiplication from overflowing
    // while leaving the value far above any valid part, which is below 2^32, so parse_ipv4 rejects
    // it.
    value = value > (uint64_t{1} << 40) ? value : value * radix + digit;
  }
  return value;
}

bool ends_in_a_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_on_dots(domain);
  // One trailing dot is ignored, so "1.2.3.4." is judged by its "4".
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  bool all_digits = !last.empty();
  for (char c : last) all_digits = all_digits && is_ascii_digit(c);
  // A last label like "0x1f" also counts, so "foo.0x1f" must parse as IPv4 and fails, while
  // "example.com" stays a domain.
  return all_digits || parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view domain) {
  std::vector<std::string_view> parts = split_on_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail(invalid_ipv4);
  std::vector<uint64_t> numbers;
  for (std::string_view part : parts) {
    std::optional<uint64_t> number = parse_ipv4_number(part);
    if (!number) return fail(invalid_ipv4);
    numbers.push_back(*number);
  }
  // Every part but the last names one byte. The last part fills all the remaining bytes, so it
  // must be below 2^(8 × (5 − count)): under 2^24 with two parts, under 256 with four.
  for (size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return fail(invalid_ipv4);
  uint64_t address = numbers.back();
  if (address >= (uint64_t{1} << (8 * (5 - numbers.size())))) return fail(invalid_ipv4);
  for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xff) + "." +
         std::to_string((address >> 8) & 0xff) + "." + std::to_string(address & 0xff);
}

using Ipv6Address = std::array<uint16_t, 8>;

// The dotted IPv4 tail of an IPv6 address ("::ffff:1.2.3.4"), written into two pieces.
bool parse_ipv6_ipv4_tail(std::string_view text, size_t& at, Ipv6Address& address, size_t& piece) {
  // The tail fills two pieces, so it cannot start after piece 6.
  if (piece > 6) return false;
  int numbers_seen = 0;
  while (at < text.size()) {
    if (numbers_seen > 0) {
      if (text[at] != '.' || numbers_seen >= 4) return false;
      ++at;
    }
    if (at >= text.size() || !is_ascii_digit(text[at])) return false;
    int value = -1;
    while (at < text.size() && is_ascii_digit(text[at])) {
      int digit = text[at] - '0';
      if (value == 0) return false;  // no leading zeros
      value = value < 0 ? digit : value * 10 + digit;
      if (value > 255) return false;
      ++at;
    }
    address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + value);
    ++numbers_seen;
    if (numbers_seen == 2 || numbers_seen == 4) ++piece;
  }
  // Exactly four numbers are required; fewer than four, or any character after the fourth, fails.
  return numbers_seen == 4;
}

std::optional<Ipv6Address> parse_ipv6(std::string_view text) {
  // Pieces start at zero, so the positions skipped by "::" need no filling.
  Ipv6Address address{};
  size_t piece = 0;
  std::optional<size_t> compress;
  size_t at = 0;
  auto at_char = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
  // A leading ":" must be "::". compress records the piece index where the zero run goes.
  if (at_char(at) == ':') {
    if (at_char(at + 1) != ':') return std::nullopt;
    at += 2;
    compress = ++piece;
  }
  while (at < text.size()) {
    // A ninth piece never fits.
    if (piece == 8) return std::nullopt;
    if (text[at] == ':') {
      // Only one "::" is allowed.
      if (compress) return std::nullopt;
      ++at;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    // Reads at most four hex digits per piece. A fifth digit is then neither ".", ":" nor the end,
    // and fails below.
    while (length < 4 && at < text.size() && is_ascii_hex_digit(text[at])) {
      value = value * 16 +
              static_cast<unsigned>(is_ascii_digit(text[at]) ? text[at] - '0' : ascii_lower(text[at]) - 'a' + 10);
      ++at;
      ++length;
    }
    // A "." after the digits shows they began a dotted IPv4 tail, so the position moves back to
    // reread them as decimal.
    if (at < text.size() && text[at] == '.') {
      if (length == 0) return std::nullopt;
      at -= length;
      if (!parse_ipv6_ipv4_tail(text, at, address, piece)) return std::nullopt;
      break;
    }
    if (at < text.size() && text[at] == ':') {
      ++at;
      // A single trailing ":" fails.
      if (at >= text.size()) return std::nullopt;
    } else if (at < text.size()) {
      return std::nullopt;
    }
    address[piece++] = static_cast<uint16_t>(value);
  }
  if (compress) {
    // The pieces written after "::" are swapped to the end of the address, leaving zeros between.
    // For "::1", the 1 is written at piece 1 and the swap moves it to piece 7.
    size_t swaps = piece - *compress;
    for (size_t last = 7; last != 0 && swaps > 0; --last, --swaps)
      std::swap(address[last], address[*compress + swaps - 1]);
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

// Lower-case hex pieces; the first longest run of two or more zero pieces becomes "::".
std::string serialize_ipv6(const Ipv6Address& address) {
  std::optional<size_t> compress;
  // Starting at 1 means a lone zero piece is never compressed. The strict comparison keeps the
  // first of several equal runs.
  size_t longest = 1;
  for (size_t i = 0; i < 8;) {
    size_t run = 0;
    while (i + run < 8 && address[i + run] == 0) ++run;
    if (run > longest) {
      longest = run;
      compress = i;
    }
    i += run ? run : 1;
  }
  std::string out = "[";
  constexpr char digits[] = "0123456789abcdef";
  for (size_t i = 0; i < 8; ++i) {
    // At index 0 both colons must be written; elsewhere the previous piece's ":" supplies one.
    // [0,0,1,0,0,0,0,1] becomes "[0:0:1::1]", and seven zeros followed by a 1 become "[::1]".
    if (compress && i == *compress) {
      out += i == 0 ? "::" : ":";
      i += longest - 1;
      continue;
    }
    std::string hex;
    // Builds the hex from the low nibble up with no leading zeros, writing at least "0".
    for (unsigned value = address[i]; value || hex.empty(); value >>= 4) hex.insert(hex.begin(), digits[value & 0xf]);
    out += hex;
    if (i != 7) out += ':';
  }
  return out + "]";
}

// Pure ASCII with no "xn--" label, in any case, only needs lowercasing; everything else goes
// through ICU.
bool needs_idna(std::string_view domain) {
  for (char c : domain)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  for (std::string_view label : split_on_dots(domain))
    if (label.size() >= 4 && equals_ascii_folded(label.substr(0, 4), "xn--")) return true;
  return false;
}

// UTS #46 ToASCII, non-transitional, with the hyphen and DNS-length checks off.
Result<std::string> domain_to_ascii(const std::string& domain) {
  if (!needs_idna(domain)) return ascii_lowered(domain);
  // Opened once on first use and shared by all later calls. If opening fails, the pointer is null
  // and every domain that needs IDNA is rejected.
  static const UIDNA* idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    return uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status);
  }();
  if (!idna) return fail(invalid_idna);
  // Empty labels, as in "a..b", are tolerated as well.
  constexpr uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                               UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  // A first guess at the output size. On U_BUFFER_OVERFLOW_ERROR, ICU returns the length it needs;
  // the buffer is resized to that and the call is tried once more.
  std::string out(domain.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                            static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<size_t>(length));
      continue;
    }
    // Any failure status, or any error bit outside the ignored set, such as a bidi or CONTEXTJ
    // violation, rejects the domain.
    if (U_FAILURE(status) || (info.errors & ~ignored) != 0) return fail(invalid_idna);
    out.resize(static_cast<size_t>(length));
    return out;
  }
  return fail(invalid_idna);
}

Result<std::string> parse_domain(std::string_view input) {
  // Percent-decoding comes first, so "%41.com" is read as "A.com" and lowercased to "a.com".
  Result<std::string> ascii = domain_to_ascii(percent_decoded(input));
  if (!ascii) return ascii;
  // An empty domain fails here, whether or not it went through ICU.
  if (ascii->empty()) return fail(invalid_idna);
  for (char c : *ascii)
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) return fail(invalid_character);
  // A name whose last label is numeric must be a valid IPv4 address and is returned in dotted
  // form.
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

Result<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input)
    if (is_forbidden_host_byte(static_cast<unsigned char>(c))) return fail(invalid_character);
  // Forbidden bytes fail outright. The rest keeps "%" and printable ASCII as written and
  // percent-encodes only controls and non-ASCII bytes.
  return percent_encoded(input, PercentEncodeSet::c0_control);
}

}  // namespace

Result<std::string> parse_url_host(std::string_view input, bool special_scheme) {
  if (!input.empty() && input.front() == '[') {
    // Brackets are accepted for any scheme. "[]" reaches parse_ipv6 with no pieces and fails.
    if (input.size() < 2 || input.back() != ']') return fail(invalid_ipv6);
    std::optional<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return fail(invalid_ipv6);
    return serialize_ipv6(*address);
  }
  if (!special_scheme) return parse_opaque_host(input);
  return parse_domain(input);
}

}  // namespace nalvo::url
