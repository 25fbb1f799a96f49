// The URL standard's basic parser, for input without a base URL, and its serialiser.
#include "url/browser_url.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "url/browser_url_host.hpp"
#include "url/browser_url_text.hpp"

namespace nalvo::url {

namespace {

// Returned by at() for any index outside the input. Every real character is passed on as 0 to 255,
// so -1 can never be mistaken for a byte.
constexpr int end_of_input = -1;
constexpr const char* empty_host = "empty host";
constexpr const char* invalid_port = "invalid port number";

// Holds the parsed parts before serialisation. A host of nullopt means there is no authority at
// all, while "" is an empty host, which file URLs get. Query and fragment likewise tell an absent
// "?" or "#" from an empty one. The port is stored only when it differs from the scheme's default.
// Once opaque_path is set, the path vector stays unused.
struct Url {
  std::string scheme;
  std::string username, password;
  std::optional<std::string> host;  // serialised
  std::optional<unsigned> port;
  std::vector<std::string> path;
  std::optional<std::string> opaque_path;  // "about:blank", "data:…", "mailto:…"
  std::optional<std::string> query, fragment;
};

struct SpecialScheme {
  std::string_view name;
  std::optional<unsigned> default_port;
};

// Being listed here makes a scheme special: it then gets authority slashes, "\" read as "/", a
// required host and a dropped default port.
constexpr std::array<SpecialScheme, 6> special_schemes = {
    {{"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};

// Searches the list in order and returns nullptr for any scheme not in it, which is what special()
// tests.
const SpecialScheme* find_special(std::string_view scheme) {
  for (const SpecialScheme& special : special_schemes)
    if (special.name == scheme) return &special;
  return nullptr;
}

// Two characters: a letter, then ":" or "|" (only ":" when `normalized`).
bool is_windows_drive_letter(std::string_view text, bool normalized = false) {
  // The normalized form is used by shorten_path, which only sees segments already rewritten from
  // "|" to ":".
  return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || (!normalized && text[1] == '|'));
}

// The match ignores case, so "%2E" counts as "." too.
bool is_single_dot(std::string_view segment) { return segment == "." || equals_ascii_folded(segment, "%2e"); }

// Any mix of "." and "%2e" in either case, such as ".%2E", is treated as "..".
bool is_double_dot(std::string_view segment) {
  return segment == ".." || equals_ascii_folded(segment, ".%2e") || equals_ascii_folded(segment, "%2e.") ||
         equals_ascii_folded(segment, "%2e%2e");
}

// Leading and trailing C0 controls and spaces go, and every tab and line break.
std::string strip_input(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string stripped;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') stripped += c;
  return stripped;
}

// A Parser is used once: run() moves url_ out. Between characters, the current state, the shared
// buffer_ and the three flags carry what has been read so far.
class Parser {
 public:
  // The input is stripped once here, and pointer_ always indexes this stripped copy.
  explicit Parser(std::string_view text) : input_(strip_input(text)) {}

  Result<Url> run() {
    // The loop runs one step past the last character, so the current state always sees
    // end_of_input. A step may move pointer_ back, by a reread or the authority rewind, to revisit
    // characters.
    for (pointer_ = 0;; ++pointer_) {
      Status step = run_state(at(pointer_));
      if (!step) return std::move(step).take_error();
      if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) return std::move(url_);
    }
  }

 private:
  enum class State {
    scheme_start,
    scheme,
    special_authority_slashes,
    special_authority_ignore_slashes,
    path_or_authority,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
  };

  // Negative and past-the-end indexes both give end_of_input.
  int at(std::ptrdiff_t index) const {
    return index >= 0 && index < static_cast<std::ptrdiff_t>(input_.size()) ? static_cast<unsigned char>(input_[index])
                                                                            : end_of_input;
  }
  // Returns the text after the current character, or an empty view when nothing follows it.
  std::string_view remaining() const {
    size_t next = static_cast<size_t>(pointer_ + 1);
    return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
  }
  // Looked up from url_.scheme on each call, so it is false until the scheme state has stored a
  // scheme.
  bool special() const { return find_special(url_.scheme) != nullptr; }
  // The end of an authority, a host or a port: EOF, "/", "?", "#", and "\" in special URLs.
  bool ends_authority(int c) const {
    return c == end_of_input || c == '/' || c == '?' || c == '#' || (special() && c == '\\');
  }
  bool is_path_slash(int c) const { return c == '/' || (special() && c == '\\'); }

  Status run_state(int c) {
    switch (state_) {
      case State::scheme_start: return scheme_start(c);
      case State::scheme: return scheme(c);
      case State::special_authority_slashes: return special_authority_slashes(c);
      case State::special_authority_ignore_slashes: return special_authority_ignore_slashes(c);
      case State::path_or_authority: return path_or_authority(c);
      case State::authority: return authority(c);
      case State::host: return host(c);
      case State::port: return port(c);
      case State::file: return file(c);
      case State::file_slash: return file_slash(c);
      case State::file_host: return file_host(c);
      case State::path_start: return path_start(c);
      case State::path: return path(c);
      case State::opaque_path: return opaque_path(c);
      case State::query: return query(c);
      case State::fragment: return fragment(c);
    }
    return {};
  }

  // Moves to `next`; with `reread`, the current character is read again there.
  Status go_to(State next, bool reread = false) {
    state_ = next;
    // run() increments pointer_ after each step, so stepping back one makes the next state receive
    // the same character.
    if (reread) --pointer_;
    return {};
  }
  Status start_query() {
    // Set to "" rather than left as nullopt, so a bare "?" still serialises as "?". start_fragment
    // does the same for "#".
    url_.query = "";
    return go_to(State::query);
  }
  Status start_fragment() {
    url_.fragment = "";
    return go_to(State::fragment);
  }

  Status scheme_start(int c) {
    // Also reached for empty input, because the first character is then end_of_input.
    if (!is_ascii_alpha(c)) return no_scheme();
    buffer_ += ascii_lower(static_cast<char>(c));
    return go_to(State::scheme);
  }

  Status scheme(int c) {
    // Characters are lowercased as they are collected, so "HTTP:" yields "http". Any other
    // character fails, and so does the end of input before a ":", as in "abc".
    if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
      buffer_ += ascii_lower(static_cast<char>(c));
      return {};
    }
    if (c != ':') return no_scheme();
    url_.scheme = std::move(buffer_);
    buffer_.clear();
    if (url_.scheme == "file") return go_to(State::file);
    if (special()) return go_to(State::special_authority_slashes);
    if (remaining().substr(0, 1) == "/") {
      ++pointer_;
      return go_to(State::path_or_authority);
    }
    // Anything else after the colon, such as "mailto:x", is kept as one opaque string.
    url_.opaque_path = "";
    return go_to(State::opaque_path);
  }

  // Without a base URL, a text that does not start with a scheme names nothing.
  Status no_scheme() { return fail("relative URL without a base"); }

  Status special_authority_slashes(int c) {
    // Only an exact "//" is consumed here. Any other start, like "http:a" or "http:\\a", is reread
    // by the next state, which skips every "/" and "\" before the authority.
    if (c != '/' || remaining().substr(0, 1) != "/") return go_to(State::special_authority_ignore_slashes, true);
    ++pointer_;
    return go_to(State::special_authority_ignore_slashes);
  }

  Status special_authority_ignore_slashes(int c) {
    if (c == '/' || c == '\\') return {};
    return go_to(State::authority, true);
  }

  Status path_or_authority(int c) { return c == '/' ? go_to(State::authority) : go_to(State::path, true); }

  // Collects up to the last "@" as user information; the rest is read again as the host.
  Status authority(int c) {
    if (c == '@') {
      if (at_sign_seen_) buffer_ = "%40" + buffer_;
      at_sign_seen_ = true;
      for (char byte : buffer_) {
        // Only the first ":" across all "@" sections splits the username from the password. Later
        // colons are percent-encoded into the password.
        if (byte == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        append_percent_encoded(password_token_seen_ ? url_.password : url_.username, static_cast<unsigned char>(byte),
                               PercentEncodeSet::userinfo);
      }
      buffer_.clear();
    } else if (ends_authority(c)) {
      if (at_sign_seen_ && buffer_.empty()) return fail(empty_host);
      // Moves back to just before the first character after the last "@", or before the
      // authority's start if there was none. The loop's increment then lands on that character, so
      // the host state reads it again.
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      return go_to(State::host);
    } else {
      buffer_ += static_cast<char>(c);
    }
    return {};
  }

  Status host(int c) {
    // Brackets are tracked so the colons inside an IPv6 literal, as in "[::1]:8080", are not taken
    // as the port separator.
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return fail(empty_host);
      if (Status parsed = take_host(); !parsed) return parsed;
      return go_to(State::port);
    } else if (ends_authority(c)) {
      if (special() && buffer_.empty()) return fail(empty_host);
      if (Status parsed = take_host(); !parsed) return parsed;
      return go_to(State::path_start, true);
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_ += static_cast<char>(c);
    }
    return {};
  }

  Status take_host() {
    // Host rules depend on the scheme. Special schemes get domain and IPv4 handling, others get an
    // opaque host, and bracketed IPv6 applies to both.
    Result<std::string> parsed = parse_url_host(buffer_, special());
    if (!parsed) return std::move(parsed).take_error();
    url_.host = std::move(parsed.value());
    buffer_.clear();
    return {};
  }

  Status port(int c) {
    if (is_ascii_digit(c)) {
      buffer_ += static_cast<char>(c);
      return {};
    }
    if (!ends_authority(c)) return fail(invalid_port);
    if (!buffer_.empty()) {
      unsigned long value = 0;
      for (char digit : buffer_) {
        // The check after each digit keeps value at most 655359 before it is tested, so any number
        // of digits is safe. Leading zeros are allowed, so "0080" is 80.
        value = value * 10 + static_cast<unsigned long>(digit - '0');
        if (value > 65535) return fail(invalid_port);
      }
      const SpecialScheme* special_scheme = find_special(url_.scheme);
      if (!special_scheme || special_scheme->default_port != value) url_.port = static_cast<unsigned>(value);
      buffer_.clear();
    }
    return go_to(State::path_start, true);
  }

  Status file(int c) {
    // File URLs always get a host, so they serialise with "//" even when written as "file:x".
    url_.host = "";
    return c == '/' || c == '\\' ? go_to(State::file_slash) : go_to(State::path, true);
  }

  Status file_slash(int c) { return c == '/' || c == '\\' ? go_to(State::file_host) : go_to(State::path, true); }

  Status file_host(int c) {
    if (c != end_of_input && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_ += static_cast<char>(c);
      return {};
    }
    // "file://C|/x": the drive letter is the path's first segment, not a host.
    if (is_windows_drive_letter(buffer_)) return go_to(State::path, true);
    if (buffer_.empty()) {
      url_.host = "";
    } else {
      if (Status parsed = take_host(); !parsed) return parsed;
      if (url_.host == "localhost") url_.host = "";
    }
    return go_to(State::path_start, true);
  }

  Status path_start(int c) {
    // Special URLs always get a path. A leading slash is consumed as the separator, and any other
    // character is reread as the start of the first segment.
    if (special()) return go_to(State::path, c != '/' && c != '\\');
    if (c == '?') return start_query();
    if (c == '#') return start_fragment();
    if (c != end_of_input) return go_to(State::path, c != '/');
    return {};
  }

  Status path(int c) {
    // Segment characters are percent-encoded into buffer_ as they arrive. "%" and "." are not in
    // the path set, so the dot checks below still see the "%2e" forms.
    if (c != end_of_input && !is_path_slash(c) && c != '?' && c != '#') {
      append_percent_encoded(buffer_, static_cast<unsigned char>(c), PercentEncodeSet::path);
      return {};
    }
    if (is_double_dot(buffer_)) {
      shorten_path();
      if (!is_path_slash(c)) url_.path.emplace_back();
    } else if (is_single_dot(buffer_)) {
      if (!is_path_slash(c)) url_.path.emplace_back();
    } else {
      if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
      url_.path.push_back(std::move(buffer_));
    }
    buffer_.clear();
    if (c == '?') return start_query();
    if (c == '#') return start_fragment();
    return {};
  }

  // ".." never climbs above a file URL's drive letter.
  void shorten_path() {
    if (url_.scheme == "file" && url_.path.size() == 1 && is_windows_drive_letter(url_.path[0], true)) return;
    if (!url_.path.empty()) url_.path.pop_back();
  }

  Status opaque_path(int c) {
    if (c == '?') return start_query();
    if (c == '#') return start_fragment();
    if (c != end_of_input)
      append_percent_encoded(*url_.opaque_path, static_cast<unsigned char>(c), PercentEncodeSet::c0_control);
    return {};
  }

  Status query(int c) {
    if (c == '#') return start_fragment();
    // Special schemes also encode "'" in the query.
    if (c != end_of_input)
      append_percent_encoded(*url_.query, static_cast<unsigned char>(c),
                             special() ? PercentEncodeSet::special_query : PercentEncodeSet::query);
    return {};
  }

  Status fragment(int c) {
    if (c != end_of_input)
      append_percent_encoded(*url_.fragment, static_cast<unsigned char>(c), PercentEncodeSet::fragment);
    return {};
  }

  std::string input_;
  std::ptrdiff_t pointer_ = 0;
  State state_ = State::scheme_start;
  // Shared by every state for the text being read: the scheme, the authority, the host, the port
  // digits or the current path segment. Each state clears it when it hands the text on.
  std::string buffer_;
  // at_sign_seen_ and password_token_seen_ last across every "@" section of one authority;
  // inside_brackets_ is only read by the host state.
  bool at_sign_seen_ = false, inside_brackets_ = false, password_token_seen_ = false;
  Url url_;
};

std::string serialize(const Url& url) {
  std::string out = url.scheme + ":";
  // "//" is written only when there is a host, and the user information with its "@" only when the
  // username or password is non-empty.
  if (url.host) {
    out += "//";
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += "@";
    }
    out += *url.host;
    if (url.port) out += ":" + std::to_string(*url.port);
  }
  if (url.opaque_path) {
    out += *url.opaque_path;
  } else {
    // "/." keeps a path that starts with "//" from being read back as a host.
    if (!url.host && url.path.size() > 1 && url.path[0].empty()) out += "/.";
    // For example, "web+demo:/.//not-a-host/" parses to the path ["", "not-a-host", ""], and the
    // "/." prefix writes it back as the same text.
    for (const std::string& segment : url.path) out += "/" + segment;
  }
  if (url.query) out += "?" + *url.query;
  if (url.fragment) out += "#" + *url.fragment;
  return out;
}

}  // namespace

Result<std::string> parse_absolute_url(std::string_view text) {
  Result<Url> url = Parser(text).run();
  if (!url) return std::move(url).take_error();
  return serialize(url.value());
}

}  // namespace nalvo::url
