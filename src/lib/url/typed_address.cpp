// The address field's rule: trim, keep a known scheme or assume http, then the URL standard's parser.
#include "url/typed_address.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>

#include "url/browser_url.hpp"
#include "url/browser_url_text.hpp"

namespace nalvo::url {

namespace {

constexpr std::array<std::string_view, 6> kept_schemes = {"http:", "https:", "file:", "about:", "data:", "ftp:"};

// Leading and trailing Unicode white space dropped, as a page's String.prototype.trim does.
std::string trimmed(std::string_view text) {
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  std::int32_t first = 0, last = wide.length();
  while (first < last && u_isUWhiteSpace(wide.char32At(first))) first = wide.moveIndex32(first, 1);
  while (last > first && u_isUWhiteSpace(wide.char32At(wide.moveIndex32(last, -1)))) last = wide.moveIndex32(last, -1);
  std::string out;
  wide.tempSubStringBetween(first, last).toUTF8String(out);
  return out;
}

bool has_kept_scheme(std::string_view text) {
  for (std::string_view scheme : kept_schemes)
    if (text.size() >= scheme.size() && equals_ascii_folded(text.substr(0, scheme.size()), scheme)) return true;
  return false;
}

}  // namespace

std::optional<std::string> typed_address(std::string_view text) {
  std::string typed = trimmed(text);
  if (typed.empty()) return std::nullopt;
  Result<std::string> parsed = parse_absolute_url(has_kept_scheme(typed) ? typed : "http://" + typed);
  if (!parsed) return std::nullopt;
  return parsed.value();
}

}  // namespace nalvo::url
