// What the agents' DevTools endpoint answers over plain HTTP: which request names what, and the JSON
// that Playwright and puppeteer read (/json/version, /json/list and the target entries).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/json.hpp"

namespace nalvo::devtools {

struct Route {
  enum class Kind { version, list, new_target, activate, close, browser_socket, page_socket, unknown };
  Kind kind = Kind::unknown;
  std::string argument;  // the target id, or the address a new target opens on
};

// The route of a request target such as "/json/version/" or "/json/new?http://x".
Route route_of(std::string_view target);

// Whether a Host header names an IP address or localhost (with any port): a name that a web page's
// DNS could point at this machine is refused, as the browser's own endpoint does.
bool host_is_address(std::string_view host);

// The host and port that the answer's WebSocket addresses carry: the request's own Host, else the endpoint's.
std::string socket_host(std::string_view host_header, std::uint16_t port);

// /json/version from Browser.getVersion's result.
Json version_answer(const Json& browser_version, const std::string& socket_host, const std::string& browser_id);

// Whether a target of this type is listed and may be connected to: not the browser itself, nor the
// browser's own interface pages.
bool is_listed_type(std::string_view type);

// One entry of /json/list, from a targetInfo.
Json target_entry(const Json& target_info, const std::string& socket_host);

}  // namespace nalvo::devtools
