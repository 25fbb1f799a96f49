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

// Answer to list; every array is always written, empty or not. The items' texts share one
// buffer, kept as they will be written (id and label already escaped), so a reply costs a few
// allocations however many neighbours it lists, and a thread reuses the buffers of the list
// reply it finished last.
class ListReply {
 public:
  // The reply's arrays, in the order they are written.
  enum class Array : std::uint8_t { browsers, connections, diagrams, htmls, notes };

  // What the writer reads: one span per text, into `texts()`.
  struct Span {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };
  struct Item {
    Array array;
    bool in_folder;  // a document whose id names its file
    Span fields;     // `"id":...,"label":...`, escaped
    Span id;         // as given, for documents only
  };
  // Where the documents of one array live: `folder` (escaped, with its separator), id, `ending`.
  struct Folder {
    Span folder;
    std::string_view ending;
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
  // The same from its fields as `append_list_fields` wrote them.
  void set_self_written(std::string_view fields);
  // One neighbour, at the end of its array; a browser's `cdp` is always `kBrowserCdpUrl`. A
  // note, diagram or HTML page has a null `path` unless its id names a file (`in_folder`) and
  // `set_folder` has given its array a folder.
  void add(Array array, std::string_view id, std::string_view label, bool in_folder = false);
  // The same from its fields as `append_list_fields` wrote them.
  void add_written(Array array, std::string_view fields, std::string_view id, bool in_folder);
  // Whether a document of `array` would have a path once its array has a folder.
  bool needs_folder(Array array) const;
  // The folder of the documents of `array` that are in one: `folder` ends with its separator,
  // and `ending` (a constant text) follows each id.
  void set_folder(Array array, std::string_view folder, std::string_view ending);
  // A text of the reply could not be written: the whole reply is `kSerializeFailureReply`.
  void mark_unwritable() { writable_ = false; }

  static bool is_document(Array array) {
    return array == Array::diagrams || array == Array::htmls || array == Array::notes;
  }

  const std::vector<Item>& items() const { return items_; }
  Span self_fields() const { return self_fields_; }
  const std::optional<Folder>& folder(Array array) const { return folders_[static_cast<int>(array)]; }
  std::string_view text(Span span) const { return std::string_view(texts_).substr(span.offset, span.size); }
  bool writable() const { return writable_; }
  // Bytes of text held, for sizing the reply line.
  std::size_t text_bytes() const { return texts_.size(); }

 private:
  static Span span(std::size_t start, std::size_t end) {
    return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)};
  }
  Span keep(std::string_view text);
  Span keep_fields(std::string_view id, std::string_view label);

  std::string texts_;
  std::vector<Item> items_;
  std::optional<Folder> folders_[5];  // by array; only documents' are used
  Span self_fields_;
  bool writable_ = true;
};

// Appends one listed object's fields, `"id":ID,"label":LABEL`, as the reply writes them; false,
// appending nothing, when either text is not valid UTF-8.
bool append_list_fields(std::string& out, std::string_view id, std::string_view label);

// A target whose message waits for its user's decision, and the line on its screen that asks.
struct HeldTarget {
  std::string label;
  std::string question;
};

// Answer to send and reply: how many terminals the text was typed into, and, by label, the targets
// where it waits (`held`), was shown and not typed (`shown`) or was refused (`refused`). Each list
// is written only when it is not empty.
struct SentReply {
  std::uint64_t sent = 0;
  std::vector<HeldTarget> held{};
  std::vector<std::string> shown{};
  std::vector<std::string> refused{};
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
