// What the agents' DevTools endpoint answers over plain HTTP: which request names what, and the JSON
// that automation tools read (/json/version, /json/list and the target entries), as the browser's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/json.hpp"

namespace nalvo::devtools {

struct Route {
  enum class Kind { version, list, protocol, new_target, activate, close, browser_socket, page_socket, unknown };
  Kind kind = Kind::unknown;
  std::string argument;  // the target id, or the address a new target opens on
};

// The route of a request target such as "/json/version/" or "/json/new?http://x".
Route route_of(std::string_view target);

// The body of a 404, as the browser's own endpoint words it: the command under /json/, else nothing.
std::string unknown_command_text(std::string_view target);

// Whether a Host header names an IP address or localhost, with a numeric port or none: a name that a
// web page's DNS could point at this machine is refused, as the browser's own endpoint does, and so
// is a header with user info, whose host is not what it seems to be.
bool host_is_address(std::string_view host);

// Whether an Origin header is the endpoint's own (http://127.0.0.1:port or http://localhost:port),
// which a program sends when it names the endpoint as a web page's origin; no web page has it, the
// endpoint serving no page.
bool origin_is_own(std::string_view origin, std::uint16_t port);

// The host and port that the answer's WebSocket addresses carry: the request's own Host, else the endpoint's.
std::string socket_host(std::string_view host_header, std::uint16_t port);

// /json/version from Browser.getVersion's result.
Json version_answer(const Json& browser_version, const std::string& socket_host, const std::string& browser_id);

// The address of the browser's own DevTools front end for a page, pinned to its revision ("@<hash>").
std::string frontend_url(const std::string& revision, const std::string& socket_host, const std::string& id);

// Whether a target of this type is listed and may be connected to: not the browser itself, nor the
// browser's own interface pages.
bool is_listed_type(std::string_view type);

// One entry of /json/list, from a targetInfo and the browser's revision.
Json target_entry(const Json& target_info, const std::string& socket_host, const std::string& revision);

}  // namespace nalvo::devtools
