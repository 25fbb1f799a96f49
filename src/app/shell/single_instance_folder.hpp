// The folder that holds the single-instance socket and lock: one only this user can reach.
#pragma once

#include <string>

#include "common/result.hpp"

namespace nalvo::app {

// $XDG_RUNTIME_DIR when it is set and private to this user, else "nalvo-<uid>" in the temporary
// folder (made with mode 0700); a runtime folder passed over is said on standard error. When
// something of another user already holds that name, the folder "instance" of the home data folder
// instead, said on standard error too: every launch of this user then lands there alike, and no one
// else can take it. The folder must be this user's, and no one else may enter it, or the answer is
// why not.
Result<std::string> single_instance_folder();

}  // namespace nalvo::app
