// The overlay's address parsed by the URL standard's rules, as an absolute URL.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace nalvo::url {

// The serialisation (href) of the absolute URL that `text` names, or the parser's reason why it
// names none. Like a browser's address parser: "\" counts as "/" in special URLs, tabs and line
// breaks are dropped, hosts are checked (IPv4, IPv6, IDNA) and paths lose their dot segments.
Result<std::string> parse_absolute_url(std::string_view text);

}  // namespace nalvo::url
