// The reply records written straight to their line bytes, keys in each shape's fixed order.
#include "bridge/protocol/bridge_reply.hpp"

#include <charconv>
#include <cstring>

#include "common/utf8.hpp"

namespace nalvo::bridge {
namespace {

struct SerializeFailure {};

// Appends reply text to `out`; thrown SerializeFailure abandons it.
class ReplyWriter {
 public:
  explicit ReplyWriter(std::string& out) : out_(out), start_(out.size()) {}

  ReplyWriter& raw(std::string_view bytes) {
    out_.append(bytes);
    return *this;
  }

  // A JSON string: only the quote, the backslash and controls are escaped. Plain ASCII, the
  // usual text, is passed over eight bytes at a time and needs no UTF-8 check.
  void string(std::string_view text) {
    out_ += '"';
    string_body(text);
    out_ += '"';
  }

  // The inside of a JSON string, without its quotes.
  void string_body(std::string_view text) {
    bool ascii = true;
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size();) {
      if (std::uint64_t word; i + 8 <= text.size()) {
        std::memcpy(&word, text.data() + i, 8);
        if (!needs_care(word)) {
          i += 8;
          continue;
        }
      }
      const auto c = static_cast<unsigned char>(text[i++]);
      if (c >= 0x80) ascii = false;
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out_.append(text.data() + run, i - 1 - run);
      run = i;
      escape(c);
    }
    out_.append(text.data() + run, text.size() - run);
    if (!ascii && !is_valid_utf8(text)) throw SerializeFailure{};
  }

  void number(std::uint64_t value) {
    char digits[20];
    out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  }

  // Takes back what this writer appended.
  void cancel() { out_.resize(start_); }

 private:
  // Whether any of the eight bytes is a control, a quote, a backslash or not ASCII.
  static bool needs_care(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v; };
    const std::uint64_t below_space = (word - kOnes * 0x20) & ~word;
    return ((below_space | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\')) | word) & kHighs) != 0;
  }

  void escape(unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
      case '"': out_ += "\\\""; return;
      case '\\': out_ += "\\\\"; return;
      case '\b': out_ += "\\b"; return;
      case '\t': out_ += "\\t"; return;
      case '\n': out_ += "\\n"; return;
      case '\f': out_ += "\\f"; return;
      case '\r': out_ += "\\r"; return;
      default:
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 0xF];
    }
  }

  std::string& out_;
  const std::size_t start_;
};

// The fields of one listed object, written the same way for `self` and for every neighbour.
void write_list_fields(ReplyWriter& out, std::string_view id, std::string_view label) {
  out.raw("\"id\":");
  out.string(id);
  out.raw(",\"label\":");
  out.string(label);
}

constexpr std::size_t kShapeOverhead = 128;  // keys and punctuation of the fixed shapes

std::size_t expected_size(const ErrorReply& reply) { return kShapeOverhead + reply.error.size(); }
std::size_t expected_size(const SentReply& reply) {
  std::size_t size = kShapeOverhead;
  for (const HeldTarget& held : reply.held) size += 32 + held.label.size() + held.question.size();
  for (const auto* labels : {&reply.shown, &reply.refused})
    for (const std::string& label : *labels) size += 4 + label.size();
  return size;
}
std::size_t expected_size(const CreatedReply& reply) { return kShapeOverhead + reply.label.size() + reply.path.size(); }
std::size_t expected_size(const BrowserReply& reply) {
  return kShapeOverhead + reply.cdp.size() + reply.label.size() + reply.url.size();
}
std::size_t expected_size(const ListReply& reply) {
  // The longest item is a browser: {"cdp":"http://127.0.0.1:9333",}, and a comma. A document's
  // {,"path":""} is shorter, but its path adds its folder and ending to the id kept in the texts.
  std::size_t size = kShapeOverhead + reply.text_bytes() + reply.items().size() * 40;
  for (const ListReply::Item& item : reply.items())
    if (const auto& folder = reply.folder(item.array); item.in_folder && folder)
      size += folder->folder.size + folder->ending.size();
  return size;
}

void write_shape(ReplyWriter& out, const ErrorReply& reply) {
  out.raw("{\"error\":");
  out.string(reply.error);
  out.raw(",\"ok\":false}");
}

// `,"key":["a","b"]` after the key's place; nothing for an empty list.
void write_labels(ReplyWriter& out, std::string_view key, const std::vector<std::string>& labels) {
  if (labels.empty()) return;
  out.raw(",\"").raw(key).raw("\":[");
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) out.raw(",");
    out.string(labels[i]);
  }
  out.raw("]");
}

void write_shape(ReplyWriter& out, const SentReply& reply) {
  out.raw("{");
  if (!reply.held.empty()) {
    out.raw("\"held\":[");
    for (std::size_t i = 0; i < reply.held.size(); ++i) {
      out.raw(i > 0 ? ",{\"label\":" : "{\"label\":");
      out.string(reply.held[i].label);
      out.raw(",\"question\":");
      out.string(reply.held[i].question);
      out.raw("}");
    }
    out.raw("],");
  }
  out.raw("\"ok\":true");
  write_labels(out, "refused", reply.refused);
  out.raw(",\"sent\":");
  out.number(reply.sent);
  write_labels(out, "shown", reply.shown);
  out.raw("}");
}

void write_shape(ReplyWriter& out, const CreatedReply& reply) {
  out.raw("{\"label\":");
  out.string(reply.label);
  out.raw(",\"ok\":true,\"path\":");
  out.string(reply.path);
  out.raw("}");
}

void write_shape(ReplyWriter& out, const BrowserReply& reply) {
  out.raw("{\"cdp\":");
  out.string(reply.cdp);
  out.raw(reply.created ? ",\"created\":true,\"label\":" : ",\"created\":false,\"label\":");
  out.string(reply.label);
  out.raw(",\"ok\":true,\"url\":");
  out.string(reply.url);
  out.raw("}");
}

void write_path(ReplyWriter& out, const ListReply& reply, const ListReply::Item& item) {
  const std::optional<ListReply::Folder>& folder = reply.folder(item.array);
  if (!item.in_folder || !folder) {
    out.raw(",\"path\":null");
    return;
  }
  out.raw(",\"path\":\"").raw(reply.text(folder->folder));
  out.string_body(reply.text(item.id));
  out.raw(folder->ending).raw("\"");
}

// One array of the list reply: its items in the order they were added.
void write_list_array(ReplyWriter& out, const ListReply& reply, ListReply::Array array) {
  out.raw("[");
  bool first = true;
  for (const ListReply::Item& item : reply.items()) {
    if (item.array != array) continue;
    out.raw(first ? "{" : ",{");
    first = false;
    // The URL is a constant that needs no escapes.
    if (array == ListReply::Array::browsers) out.raw("\"cdp\":\"").raw(kBrowserCdpUrl).raw("\",");
    out.raw(reply.text(item.fields));
    if (ListReply::is_document(array)) write_path(out, reply, item);
    out.raw("}");
  }
  out.raw("]");
}

void write_shape(ReplyWriter& out, const ListReply& reply) {
  using Array = ListReply::Array;
  if (!reply.writable()) throw SerializeFailure{};
  out.raw("{\"browsers\":");
  write_list_array(out, reply, Array::browsers);
  out.raw(",\"connections\":");
  write_list_array(out, reply, Array::connections);
  out.raw(",\"diagrams\":");
  write_list_array(out, reply, Array::diagrams);
  out.raw(",\"htmls\":");
  write_list_array(out, reply, Array::htmls);
  out.raw(",\"notes\":");
  write_list_array(out, reply, Array::notes);
  out.raw(",\"ok\":true,\"self\":{");
  // Written fields are never empty: nothing there means `set_self` was not called.
  if (reply.self_fields().size == 0) write_list_fields(out, "", "");
  else out.raw(reply.text(reply.self_fields()));
  out.raw("}}");
}

// The reply's bytes into `out`, with `ending` after them.
void write_with_ending(const BridgeReply& reply, std::string_view ending, std::string& out) {
  std::visit(
      [&](const auto& shape) {
        out.clear();  // the memory is kept
        out.reserve(expected_size(shape) + ending.size());
        ReplyWriter writer(out);
        try {
          write_shape(writer, shape);
        } catch (const SerializeFailure&) {
          writer.cancel();
          writer.raw(kSerializeFailureReply);
        }
        writer.raw(ending);
      },
      reply);
}

// The buffers of the list reply this thread finished last. Freeing a few hundred KiB per request
// and taking it back at the next would hand the pages to the system and fault them in each time.
struct SpareListBuffers {
  std::string texts;
  std::vector<ListReply::Item> items;
};
thread_local SpareListBuffers spare_list_buffers;
constexpr std::size_t kMaxSpareBytes = 256 * 1024;  // a larger reply gives its memory back

template <class Buffer>
void take_spare(Buffer& into, Buffer& spare) {
  into.swap(spare);
  into.clear();
}

template <class Buffer>
void give_spare(Buffer& from, Buffer& spare) {
  if (from.capacity() > spare.capacity() && from.capacity() * sizeof(from[0]) <= kMaxSpareBytes) from.swap(spare);
}

}  // namespace

ListReply::ListReply() {
  take_spare(texts_, spare_list_buffers.texts);
  take_spare(items_, spare_list_buffers.items);
}

ListReply::~ListReply() {
  give_spare(texts_, spare_list_buffers.texts);
  give_spare(items_, spare_list_buffers.items);
}

void ListReply::reserve(std::size_t items) {
  items_.reserve(items);
  texts_.reserve(texts_.size() + items * 56);  // the fields of an id and a label of typical length
}

ListReply::Span ListReply::keep(std::string_view text) {
  const std::size_t start = texts_.size();
  texts_.append(text);
  return span(start, texts_.size());
}

ListReply::Span ListReply::keep_fields(std::string_view id, std::string_view label) {
  const std::size_t start = texts_.size();
  if (!append_list_fields(texts_, id, label)) mark_unwritable();
  return span(start, texts_.size());
}

void ListReply::set_self(std::string_view id, std::string_view label) { self_fields_ = keep_fields(id, label); }

void ListReply::set_self_written(std::string_view fields) { self_fields_ = keep(fields); }

void ListReply::add(Array array, std::string_view id, std::string_view label, bool in_folder) {
  const Span fields = keep_fields(id, label);
  const bool document = is_document(array);
  items_.push_back(Item{array, document && in_folder, fields, document ? keep(id) : Span{}});
}

void ListReply::add_written(Array array, std::string_view fields, std::string_view id, bool in_folder) {
  const Span fields_span = keep(fields);
  const bool document = is_document(array);
  items_.push_back(Item{array, document && in_folder, fields_span, document ? keep(id) : Span{}});
}

bool ListReply::needs_folder(Array array) const {
  for (const Item& item : items_)
    if (item.array == array && item.in_folder) return true;
  return false;
}

void ListReply::set_folder(Array array, std::string_view folder, std::string_view ending) {
  const std::size_t start = texts_.size();
  ReplyWriter writer(texts_);
  try {
    writer.string_body(folder);
  } catch (const SerializeFailure&) {
    writer.cancel();
    mark_unwritable();  // the path could not be written, so neither can the reply
  }
  folders_[static_cast<int>(array)] = Folder{span(start, texts_.size()), ending};
}

bool append_list_fields(std::string& out, std::string_view id, std::string_view label) {
  ReplyWriter writer(out);
  try {
    write_list_fields(writer, id, label);
    return true;
  } catch (const SerializeFailure&) {
    writer.cancel();
    return false;
  }
}

std::string write_reply(const BridgeReply& reply) {
  std::string out;
  write_with_ending(reply, "", out);
  return out;
}

std::string reply_line(const BridgeReply& reply) {
  std::string out;
  write_reply_line(reply, out);
  return out;
}

void write_reply_line(const BridgeReply& reply, std::string& out) { write_with_ending(reply, "\n", out); }

}  // namespace nalvo::bridge
