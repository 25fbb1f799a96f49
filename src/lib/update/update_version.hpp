// Semantic versions of the application and of the update feed, and their precedence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace nalvo::update {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  // Dot-separated pre-release identifiers ("rc", "1" for "-rc.1"); build metadata is dropped.
  std::vector<std::string> prerelease;
};

// Parses "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]", one leading "v" allowed as feeds often carry it.
Result<SemanticVersion> parse_version(std::string_view text);

// Negative, zero or positive as `a` precedes, equals or follows `b` (build metadata ignored).
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

// Whether `offered` is strictly newer than `current`; an unreadable version is an error.
Result<bool> is_newer_version(std::string_view offered, std::string_view current);

}  // namespace nalvo::update
