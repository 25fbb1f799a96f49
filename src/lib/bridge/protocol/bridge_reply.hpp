// The reply records of the bridge and the writer of the reply line bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/json.hpp"

namespace nalvo::bridge {

// The DevTools endpoint every browser answer points agents at.
inline constexpr const char* kBrowserCdpUrl = "http://127.0.0.1:9333";

// Written instead of a reply that cannot be serialised (not key-sorted).
inline constexpr const char* kSerializeFailureReply = R"({"ok":false,"error":"serialize"})";

// A neighbouring terminal, and also the requester itself (`self`).
struct ListedAgent {
  std::string id;
  std::string label;
};

// A neighbouring note, diagram or HTML page; `path` is null when no file path can be given.
struct ListedDocument {
  std::string id;
  std::string label;
  std::optional<std::string> path;
};

// A neighbouring browser node.
struct ListedBrowser {
  std::string cdp = kBrowserCdpUrl;
  std::string id;
  std::string label;
};

// Any failed request: {"error":...,"ok":false}.
struct ErrorReply {
  std::string error;
};

// Answer to list; every array is always written, empty or not.
struct ListReply {
  std::vector<ListedBrowser> browsers;
  std::vector<ListedAgent> connections;
  std::vector<ListedDocument> diagrams;
  std::vector<ListedDocument> htmls;
  std::vector<ListedDocument> notes;
  ListedAgent self;
};

// Answer to send and reply: how many terminals the text was written to.
struct SentReply {
  std::uint64_t sent = 0;
};

// Answer to note, html and diagram.
struct CreatedReply {
  std::string label;
  std::string path;
};

// Answer to browser.
struct BrowserReply {
  std::string cdp = kBrowserCdpUrl;
  bool created = false;
  std::string label;
  std::string url;
};

using BridgeReply = std::variant<ErrorReply, ListReply, SentReply, CreatedReply, BrowserReply>;

// The reply as a JSON object value (with `ok`), ready for `write_reply`.
Json reply_to_json(const BridgeReply& reply);

// Serialises a reply object: compact, keys in ascending byte order at every
// level, only the minimal escapes, non-ASCII written raw. No line feed.
// A value that cannot be written (text that is not valid UTF-8, say) gives
// `kSerializeFailureReply` instead.
std::string write_reply(const Json& reply);
std::string write_reply(const BridgeReply& reply);

// The bytes to send on the connection: `write_reply` plus one line feed.
std::string reply_line(const Json& reply);
std::string reply_line(const BridgeReply& reply);

}  // namespace nalvo::bridge
