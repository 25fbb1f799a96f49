// Which shell a terminal runs: the user's own.
#pragma once

#include <string>

namespace nalvo::platform {

// $SHELL when it names an executable file, else /bin/bash when present, else /bin/sh.
std::string user_shell();

}  // namespace nalvo::platform
