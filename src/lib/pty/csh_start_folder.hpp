// The folder of start-up files through which a terminal's interactive csh or tcsh reads the user's.
#pragma once

#include <optional>
#include <string>

namespace nalvo::pty {

// A new private folder for one terminal, to be the shell's HOME while it starts (the user's home
// waits in NALVO_HOME): its files read the user's own from there, then put `path` in front of the
// PATH they leave, keeping what they added after it. The last one removes the folder. Nothing
// when it cannot be made.
std::optional<std::string> csh_start_folder(const std::string& path);

}  // namespace nalvo::pty
