// Replacing the installed companion: a copy beside it, then a rename over it.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace nalvo::install {

// Replaces `target` with a copy of `source` with mode 0755; the error is the system's text.
Status replace_with_executable_copy(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace nalvo::install
