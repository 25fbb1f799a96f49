// Host parsing of the URL standard: domains, IPv4 and IPv6 addresses, opaque hosts.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace nalvo::url {

// The serialised host that `input` names (a lower-case ASCII domain, a dotted IPv4 address,
// a bracketed IPv6 address, or for non-special schemes a percent-encoded opaque host).
Result<std::string> parse_url_host(std::string_view input, bool special_scheme);

}  // namespace nalvo::url
