// Copying the companion program into the data folder's bin, where terminals find it as `nalvo`.
#pragma once

#include <filesystem>

#include "common/result.hpp"

namespace nalvo::install {

// Copies nalvo-cli from the running program's folder to bin/nalvo; answers the bin folder.
Result<std::filesystem::path> install_cli();

// The same, taking nalvo-cli from `source_dir`.
Result<std::filesystem::path> install_cli_from(const std::filesystem::path& source_dir);

}  // namespace nalvo::install
