// Request targets to routes, and the endpoint's JSON answers.
#include "devtools/http_routes.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace nalvo::devtools {

namespace {

// Decodes %XX escapes in either case and keeps any '%' not followed by two hex digits. For
// example, "a%2Fb" gives "a/b", and "50%" stays "50%".
std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// substr clamps to the text's length, so a prefix longer than the text just compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The rest of `path` after `prefix`, when it names one id: no further slash.
bool one_id_after(std::string_view path, std::string_view prefix, std::string& id) {
  // With prefix "/json/close/", "/json/close/ABC" gives id "ABC", while "/json/close/" and
  // "/json/close/A/B" give none.
  if (!starts_with(path, prefix)) return false;
  std::string_view rest = path.substr(prefix.size());
  if (rest.empty() || rest.find('/') != std::string_view::npos) return false;
  id = std::string(rest);
  return true;
}

}  // namespace

// The query is cut off before matching. One trailing slash is dropped, so "/json/version/" still
// matches, but "/" stays as it is.
Route route_of(std::string_view target) {
  std::size_t question = target.find('?');
  std::string_view path = target.substr(0, question);
  std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  Route route;
  using Kind = Route::Kind;
  if (path == "/json/version") route.kind = Kind::version;
  else if (path == "/json" || path == "/json/list") route.kind = Kind::list;
  else if (path == "/json/protocol") route.kind = Kind::protocol;
  else if (path == "/json/new") {
    route.kind = Kind::new_target;
    route.argument = query.empty() ? "about:blank" : percent_decoded(query);
  } else if (one_id_after(path, "/json/activate/", route.argument)) route.kind = Kind::activate;
  else if (one_id_after(path, "/json/close/", route.argument)) route.kind = Kind::close;
  else if (one_id_after(path, "/devtools/browser/", route.argument)) route.kind = Kind::browser_socket;
  else if (one_id_after(path, "/devtools/page/", route.argument)) route.kind = Kind::page_socket;
  // Unmatched paths keep Kind::unknown and an empty argument.
  return route;
}

// "/json/foo/bar?x" gives "Unknown command: foo"; any path outside /json/ gives an empty string.
std::string unknown_command_text(std::string_view target) {
  std::string_view path = target.substr(0, target.find('?'));
  if (!starts_with(path, "/json/")) return {};
  std::string_view command = path.substr(std::string_view("/json/").size());
  return "Unknown command: " + std::string(command.substr(0, command.find('/')));
}

bool host_is_address(std::string_view host) {
  if (host.empty()) return true;  // HTTP/1.0 clients send none, and no page can omit it
  std::string name;
  std::string_view rest;
  // A bracketed name is an IPv6 literal, optionally followed by a port; a missing ']' is refused.
  if (host.front() == '[') {
    std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    name = std::string(host.substr(1, close - 1));
    rest = host.substr(close + 1);
  } else {
    // The name runs to the first colon, so "::1" without brackets leaves an empty name with rest
    // "::1", which fails the port check.
    std::size_t colon = host.find(':');
    name = std::string(host.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : host.substr(colon);
  }
  // What follows the name is a port, or nothing: "localhost:1@evil.com" names evil.com.
  if (!rest.empty() && (rest.front() != ':' || !std::all_of(rest.begin() + 1, rest.end(), [](unsigned char c) {
                          return std::isdigit(c);
                        })))
    return false;
  if (host.front() == '[') {
    in6_addr v6{};
    return inet_pton(AF_INET6, name.c_str(), &v6) == 1;
  }
  // Case is folded only for the "localhost" comparison; inet_pton with AF_INET accepts dotted
  // decimal only. So "LOCALHOST:9222" passes and "localhost.example" fails.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  in_addr v4{};
  return name == "localhost" || inet_pton(AF_INET, name.c_str(), &v4) == 1;
}

bool origin_is_own(std::string_view origin, std::uint16_t port) {
  std::string lowered(origin);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string suffix = ":" + std::to_string(port);
  return lowered == "http://127.0.0.1" + suffix || lowered == "http://localhost" + suffix;
}

std::string socket_host(std::string_view host_header, std::uint16_t port) {
  return host_header.empty() ? "127.0.0.1:" + std::to_string(port) : std::string(host_header);
}

Json version_answer(const Json& browser_version, const std::string& socket_host, const std::string& browser_id) {
  auto text = [&](const char* key) { return browser_version.value(key, std::string()); };
  // The engine's version is the one the user agent names; the revision is "@<hash>".
  std::string agent = text("userAgent");
  // The engine version is the text from "AppleWebKit/" up to the next space, so
  // "AppleWebKit/537.36 (KHTML" gives "537.36". With no space after it, find returns npos and
  // substr takes the rest.
  std::size_t webkit = agent.find("AppleWebKit/");
  std::string engine = "537.36";
  if (webkit != std::string::npos) {
    std::size_t start = webkit + std::string_view("AppleWebKit/").size();
    engine = agent.substr(start, agent.find(' ', start) - start);
  }
  return {
      {"Browser", text("product")},
      {"File-Path-Style", "posix"},
      {"Protocol-Version", text("protocolVersion")},
      {"User-Agent", agent},
      {"V8-Version", text("jsVersion")},
      {"WebKit-Version", engine + " (" + text("revision") + ")"},
      {"webSocketDebuggerUrl", "ws://" + socket_host + "/devtools/browser/" + browser_id},
  };
}

// revision goes in verbatim, so an empty one yields "serve_rev//inspector.html".
std::string frontend_url(const std::string& revision, const std::string& socket_host, const std::string& id) {
  return "https://chrome-devtools-frontend.appspot.com/serve_rev/" + revision + "/inspector.html?ws=" + socket_host +
         "/devtools/page/" + id;
}

// An empty type is excluded too, so a target whose info lacks "type" is never listed.
bool is_listed_type(std::string_view type) { return type != "browser" && type != "tab" && type != "browser_ui" && !type.empty(); }

// Fields missing from target_info become empty strings.
Json target_entry(const Json& target_info, const std::string& socket_host, const std::string& revision) {
  std::string id = target_info.value("targetId", std::string());
  return {
      {"description", ""},
      {"devtoolsFrontendUrl", frontend_url(revision, socket_host, id)},
      {"id", id},
      {"title", target_info.value("title", std::string())},
      {"type", target_info.value("type", std::string())},
      {"url", target_info.value("url", std::string())},
      {"webSocketDebuggerUrl", "ws://" + socket_host + "/devtools/page/" + id},
  };
}

}  // namespace nalvo::devtools
