// The folder of start-up files through which a terminal's zsh reads the user's own.
#pragma once

#include <optional>
#include <string>

namespace nalvo::pty {

// A new private folder in the temporary folder, for one terminal. Its files hand each of zsh's
// start-up files over to the user's, from the folder in NALVO_ZDOTDIR or the home folder; the last
// one removes the folder and runs the script in NALVO_START. Nothing when it cannot be made.
// Folders left by ended processes (their shell never got that far) are removed on the way.
std::optional<std::string> zsh_start_folder();

}  // namespace nalvo::pty
