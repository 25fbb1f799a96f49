// The reply records of the bridge and the writer of the reply line bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nalvo::bridge {

// The DevTools endpoint every browser answer points agents at.
inline constexpr const char* kBrowserCdpUrl = "http://127.0.0.1:9333";

// Written instead of a reply that cannot be serialised (not key-sorted).
inline constexpr const char* kSerializeFailureReply = R"({"ok":false,"error":"serialize"})";

// Any failed request: {"error":...,"ok":false}.
struct ErrorReply {
  std::string error;
};

// Answer to list; every array is always written, empty or not. The items' texts share two
// buffers, so a reply costs a few allocations however many neighbours it lists, and a thread
// reuses the buffers of the list reply it finished last.
class ListReply {
 public:
  // The reply's arrays, in the order they are written.
  enum class Array : std::uint8_t { browsers, connections, diagrams, htmls, notes };

  // What the writer reads: one span per text, into `texts()` or, for paths, `paths()`.
  struct Span {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };
  struct Item {
    Array array;
    bool has_path;
    Span id;
    Span label;
    Span path;
  };

  ListReply();
  ~ListReply();
  ListReply(ListReply&&) = default;
  ListReply& operator=(ListReply&&) = default;
  ListReply(const ListReply&) = default;
  ListReply& operator=(const ListReply&) = default;

  // Room for `items` neighbours, so adding them does not reallocate as it goes.
  void reserve(std::size_t items);
  // The requester: its id and label (`self`).
  void set_self(std::string_view id, std::string_view label);
  // One neighbour, at the end of its array. A note, diagram or HTML page has a null `path`
  // until `fill_paths` gives it one; a browser's `cdp` is always `kBrowserCdpUrl`.
  void add(Array array, std::string_view id, std::string_view label);

  // Calls `append_path(array, id, out)` for each document in turn; where it answers true, what it
  // appended to `out` is that document's `path`, else the path stays null.
  template <class AppendPath>
  void fill_paths(AppendPath&& append_path) {
    for (Item& item : items_) {
      if (!is_document(item.array)) continue;
      const std::size_t start = paths_.size();
      item.has_path = append_path(item.array, text(item.id), paths_);
      if (item.has_path) item.path = span(start, paths_.size());
      else paths_.resize(start);
    }
  }

  static bool is_document(Array array) {
    return array == Array::diagrams || array == Array::htmls || array == Array::notes;
  }

  const std::vector<Item>& items() const { return items_; }
  Span self_id() const { return self_id_; }
  Span self_label() const { return self_label_; }
  std::string_view text(Span span) const { return std::string_view(texts_).substr(span.offset, span.size); }
  std::string_view path(Span span) const { return std::string_view(paths_).substr(span.offset, span.size); }
  // Bytes of text held, for sizing the reply line.
  std::size_t text_bytes() const { return texts_.size() + paths_.size(); }

 private:
  static Span span(std::size_t start, std::size_t end) {
    return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)};
  }
  Span keep(std::string_view text);

  std::string texts_;
  std::string paths_;
  std::vector<Item> items_;
  Span self_id_;
  Span self_label_;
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

// Writes a reply in one pass: compact, keys in ascending byte order at every level (each
// shape's fixed order), only the minimal escapes, non-ASCII written raw. No line feed.
// A text that cannot be written (not valid UTF-8) gives `kSerializeFailureReply` instead.
std::string write_reply(const BridgeReply& reply);

// The bytes to send on the connection: `write_reply` plus one line feed, in the same buffer.
std::string reply_line(const BridgeReply& reply);
// The same into `out`, replacing what it held but keeping its memory.
void write_reply_line(const BridgeReply& reply, std::string& out);

}  // namespace nalvo::bridge
