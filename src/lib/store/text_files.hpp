// Whole-file UTF-8 text reads and atomic whole-file writes for the store.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "common/utf8.hpp"

namespace nalvo::store {

// Whether asking for the path's metadata succeeds; any failure counts as missing.
bool path_exists(const std::filesystem::path& path);

// The whole file as UTF-8 text; anything but a regular file (a pipe, a device, a folder) is
// refused without waiting on it. The error is the system's text alone, for the caller to prefix.
Result<std::string> read_text_file(const std::filesystem::path& path);

// Replaces the file whole: writes a hidden temporary file beside it, then renames it over the
// target, so a crash never leaves a truncated file; the new file is readable by its owner and
// otherwise keeps the old one's permissions. Temporary files that ended writers left in that
// folder go first. Something at the target that cannot be read as text, and that the store did
// not write itself, is kept beside it as "<name>.invalid-<ms>" where a copy can be made at all.
// The error is the system's text alone.
Status write_text_file(const std::filesystem::path& path, std::string_view content);

// Deletes one file (never a folder, even an empty one); the error is the system's text alone.
Status remove_file(const std::filesystem::path& path);

}  // namespace nalvo::store
