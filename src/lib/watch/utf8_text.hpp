// Names and whole files as UTF-8 text, for the watcher handlers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace nalvo::watch {

// The name's text when it is non-empty and valid UTF-8.
std::optional<std::string> utf8_name(const std::filesystem::path& name);
// The whole regular file as UTF-8 text; null when it cannot be read or is not valid UTF-8.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace nalvo::watch
