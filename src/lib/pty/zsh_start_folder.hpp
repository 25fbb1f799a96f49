// The folder of start-up files through which a terminal's zsh reads the user's own.
#pragma once

#include <optional>
#include <string>

namespace nalvo::pty {

// A private folder in the temporary folder, made on first use (again when it has gone) and removed
// when the process ends. Its files hand each of zsh's start-up files over to the user's, from the
// folder in NALVO_ZDOTDIR or the home folder, and the last one runs the script in NALVO_START.
// Nothing when it cannot be made.
std::optional<std::string> zsh_start_folder();

}  // namespace nalvo::pty
