// The companion's two output streams: replies to standard output, errors and usage to standard error.
#pragma once

#include <string_view>

namespace nalvo::cli {

void write_output(std::string_view text);
void write_error(std::string_view text);

}  // namespace nalvo::cli
