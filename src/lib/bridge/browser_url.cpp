// URL normalisation for browser nodes: only the scheme and the authority are looked at.
#include "bridge/browser_url.hpp"

#include <array>

#include "bridge/text_rules.hpp"

namespace nalvo::bridge {
namespace {

// Scheme prefixes opened as they are; everything else is taken for a bare host.
constexpr std::array<std::string_view, 5> kept_schemes = {"http://", "https://", "file://", "about:", "data:"};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive prefix test. ASCII folding answers the same as full Unicode lower-casing
// here: no non-ASCII character lower-cases into one of these prefixes.
bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (ascii_lower(text[i]) != prefix[i]) return false;
  return true;
}

}  // namespace

std::string normalize_browser_url(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return "about:blank";
  for (std::string_view scheme : kept_schemes)
    if (starts_with_folded(trimmed, scheme)) return std::string(trimmed);
  return "http://" + std::string(trimmed);
}

std::string browser_label_from_url(std::string_view url) {
  std::string_view rest = url;
  if (auto separator = rest.find("://"); separator != std::string_view::npos) rest = rest.substr(separator + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  const std::string_view label = trim_white_space(rest);
  return label.empty() ? "Navegador" : std::string(label);
}

}  // namespace nalvo::bridge
