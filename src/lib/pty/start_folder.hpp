// Folders of start-up files through which a terminal's shell reads the user's own.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nalvo::pty {

using StartFiles = std::vector<std::pair<std::string, std::string>>;  // file name, text

// A new folder "nalvo-<kind>-<process id>-XXXXXX" in the temporary folder holding `files`, which
// only its user can reach; the shell removes it once read. Folders of `kind` that ended processes
// left (their shell never got that far) are removed on the way. Nothing when it cannot be made.
std::optional<std::string> make_start_folder(const std::string& kind, const StartFiles& files);

}  // namespace nalvo::pty
