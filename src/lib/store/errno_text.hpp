// The system's text for an errno value, as the store appends it to its messages.
#pragma once

#include <string>
#include <system_error>

namespace nalvo::store {

inline std::string errno_text(int number) { return std::error_code(number, std::generic_category()).message(); }

}  // namespace nalvo::store
