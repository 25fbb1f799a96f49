// How the request decoder shows a value it did not expect ("integer `5`", "string \"a\"").
#pragma once

#include <string>
#include <string_view>

#include "bridge/protocol/json_scanner.hpp"

namespace nalvo::bridge::detail {

// "integer `N`" or "floating point `X`", X in plain decimal with the fewest
// digits that read back as the same double, never with an exponent.
std::string describe_number(const ScannedNumber& number);

// "string " and the text quoted, with \" \\ \n \t \r \0 and \u{..} for other
// control and invisible characters. `text` is valid UTF-8.
std::string describe_string(std::string_view text);

}  // namespace nalvo::bridge::detail
