// The user's home folder: USERPROFILE, else HOME, looked up afresh at every use.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace nalvo::store {

inline std::optional<std::filesystem::path> home_folder() {
  const char* home = std::getenv("USERPROFILE");
  if (!home) home = std::getenv("HOME");
  if (!home) return std::nullopt;
  return std::filesystem::path(home);
}

}  // namespace nalvo::store
