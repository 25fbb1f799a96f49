// Semantic version parsing and precedence: numeric parts compared as numbers, a pre-release
// before its release, pre-release identifiers compared one by one.
#include "update/update_version.hpp"

#include <algorithm>
#include <charconv>

namespace nalvo::update {
namespace {

bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Non-empty runs of ASCII letters, digits and '-'. An empty part, as in "rc..1", fails.
bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Reads one numeric part: digits only, no leading zero, within 64 bits.
bool parse_number(std::string_view text, std::uint64_t& out) {
  // "0" is accepted but "01" is not. from_chars fails when the value exceeds 64 bits, and then the
  // whole version is rejected.
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// Empty parts are kept: "a..b" gives ["a","","b"] and "" gives [""]. This lets is_identifier catch
// them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Orders two pre-release identifiers: numbers by value and before words, words by ASCII.
int compare_identifiers(const std::string& a, const std::string& b) {
  bool a_number = is_digits(a);
  bool b_number = is_digits(b);
  if (a_number && b_number) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
  }
  if (a_number != b_number) return a_number ? -1 : 1;
  return a.compare(b);
}

}  // namespace

Result<SemanticVersion> parse_version(std::string_view text) {
  Error invalid = fail("versão inválida: \"" + std::string(text) + "\"");
  std::string_view rest = text;
  // Only one leading 'v' is dropped, so "vv1.2.3" fails.
  if (!rest.empty() && rest[0] == 'v') rest.remove_prefix(1);
  // Build metadata after the first '+' is validated and then dropped, so it never affects
  // precedence.
  if (std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    for (std::string_view part : split(rest.substr(plus + 1), '.')) {
      if (!is_identifier(part)) return invalid;
    }
    rest = rest.substr(0, plus);
  }
  SemanticVersion version;
  // The first '-' starts the pre-release, so "1.2.3-a-b" gives the single identifier "a-b". For
  // "v1.2.3-rc.1+b.5" the result is 1.2.3 with ["rc","1"].
  if (std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    for (std::string_view part : split(rest.substr(dash + 1), '.')) {
      if (!is_identifier(part) || (is_digits(part) && part.size() > 1 && part[0] == '0')) return invalid;
      version.prerelease.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  std::vector<std::string_view> core = split(rest, '.');
  if (core.size() != 3 || !parse_number(core[0], version.major) || !parse_number(core[1], version.minor) ||
      !parse_number(core[2], version.patch)) {
    return invalid;
  }
  return version;
}

// A version without a pre-release ranks above one with it: 1.0.0-rc.1 < 1.0.0. When all shared
// identifiers are equal, the shorter list comes first: 1.0.0-alpha < 1.0.0-alpha.1.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  if (a.prerelease.empty() || b.prerelease.empty()) {
    if (a.prerelease.empty() == b.prerelease.empty()) return 0;
    return a.prerelease.empty() ? 1 : -1;
  }
  std::size_t shared = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < shared; ++i) {
    int order = compare_identifiers(a.prerelease[i], b.prerelease[i]);
    // compare_identifiers may return any sign magnitude, so it is normalised to -1 or 1 here.
    if (order != 0) return order < 0 ? -1 : 1;
  }
  if (a.prerelease.size() == b.prerelease.size()) return 0;
  return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

// A parse failure in either version is returned as the error. Equal versions give false, because
// only a strictly greater offer counts.
Result<bool> is_newer_version(std::string_view offered, std::string_view current) {
  auto offered_version = parse_version(offered);
  if (!offered_version) return std::move(offered_version).take_error();
  auto current_version = parse_version(current);
  if (!current_version) return std::move(current_version).take_error();
  return compare_versions(*offered_version, *current_version) > 0;
}

}  // namespace nalvo::update
