// Putting a verified package in place of the running executable.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace nalvo::update {

// Replaces `executable` (a symbolic link is followed to the real file) with `package`, mode 0755:
// written to a temporary file beside it and renamed over it, so a failure leaves the old one whole.
Status install_executable(const std::filesystem::path& executable, std::string_view package);

}  // namespace nalvo::update
