// Plain-text log lines: information to standard output, failures to standard error.
#pragma once

#include <string_view>

namespace nalvo {

// Writes `line` (which carries its own "\n") whole, even from several threads at once.
void log_info(std::string_view line);
void log_error(std::string_view line);

}  // namespace nalvo
