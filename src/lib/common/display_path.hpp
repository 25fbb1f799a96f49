// How a path is shown as text (log lines, hash keys, results): its native text.
#pragma once

#include <filesystem>
#include <string>

namespace nalvo {
inline std::string display_path(const std::filesystem::path& path) { return path.string(); }
}  // namespace nalvo
