// A throw-away home folder: HOME points at a fresh temporary folder, USERPROFILE is unset.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace nalvo::testing {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path data_root() const { return path_ / ".nalvo"; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> saved_home_;
  std::optional<std::string> saved_userprofile_;
};

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Writes a whole file, creating its parent folders.
void write_file(const std::filesystem::path& path, const std::string& content);

}  // namespace nalvo::testing
