// The folder that holds the single-instance socket and lock: one only this user can reach.
#pragma once

#include <string>

#include "common/result.hpp"

namespace nalvo::app {

// $XDG_RUNTIME_DIR when it is set, else "nalvo-<uid>" in the temporary folder (made with mode
// 0700). Either must be a folder of this user that no one else may enter, or the answer is why not.
Result<std::string> single_instance_folder();

}  // namespace nalvo::app
