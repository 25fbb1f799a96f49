// The reply records written straight to their line bytes, keys in each shape's fixed order.
#include "bridge/protocol/bridge_reply.hpp"

#include <charconv>
#include <cstring>

#include "common/utf8.hpp"

namespace nalvo::bridge {
namespace {

struct SerializeFailure {};

// Builds one reply line; thrown SerializeFailure abandons it.
class ReplyWriter {
 public:
  // Writes over `out`, keeping its memory.
  ReplyWriter(std::string& out, std::size_t expected_size) : out_(out) {
    out_.clear();
    out_.reserve(expected_size);
  }

  void raw(std::string_view bytes) { out_.append(bytes); }

  // A JSON string: only the quote, the backslash and controls are escaped. Plain ASCII, the
  // usual text, is passed over eight bytes at a time and needs no UTF-8 check.
  void string(std::string_view text) {
    out_ += '"';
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
    out_ += '"';
    if (!ascii && !is_valid_utf8(text)) throw SerializeFailure{};
  }

  void number(std::uint64_t value) {
    char digits[20];
    out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  }

  void cancel() { out_.clear(); }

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
};

constexpr std::size_t kShapeOverhead = 128;  // keys and punctuation of the fixed shapes

std::size_t expected_size(const ErrorReply& reply) { return kShapeOverhead + reply.error.size(); }
std::size_t expected_size(const SentReply&) { return kShapeOverhead; }
std::size_t expected_size(const CreatedReply& reply) { return kShapeOverhead + reply.label.size() + reply.path.size(); }
std::size_t expected_size(const BrowserReply& reply) {
  return kShapeOverhead + reply.cdp.size() + reply.label.size() + reply.url.size();
}
std::size_t expected_size(const ListReply& reply) {
  // The longest item is a browser: {"cdp":"http://127.0.0.1:9333","id":"","label":""}, and a comma.
  return kShapeOverhead + reply.text_bytes() + reply.items().size() * 56;
}

void write_shape(ReplyWriter& out, const ErrorReply& reply) {
  out.raw("{\"error\":");
  out.string(reply.error);
  out.raw(",\"ok\":false}");
}

void write_shape(ReplyWriter& out, const SentReply& reply) {
  out.raw("{\"ok\":true,\"sent\":");
  out.number(reply.sent);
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

// One array of the list reply: its items in the order they were added.
void write_list_array(ReplyWriter& out, const ListReply& reply, ListReply::Array array) {
  out.raw("[");
  bool first = true;
  for (const ListReply::Item& item : reply.items()) {
    if (item.array != array) continue;
    out.raw(first ? "{" : ",{");
    first = false;
    if (array == ListReply::Array::browsers) {
      out.raw("\"cdp\":");
      out.string(kBrowserCdpUrl);
      out.raw(",");
    }
    out.raw("\"id\":");
    out.string(reply.text(item.id));
    out.raw(",\"label\":");
    out.string(reply.text(item.label));
    if (ListReply::is_document(array)) {
      out.raw(",\"path\":");
      if (item.has_path) out.string(reply.path(item.path));
      else out.raw("null");
    }
    out.raw("}");
  }
  out.raw("]");
}

void write_shape(ReplyWriter& out, const ListReply& reply) {
  using Array = ListReply::Array;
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
  out.raw(",\"ok\":true,\"self\":{\"id\":");
  out.string(reply.text(reply.self_id()));
  out.raw(",\"label\":");
  out.string(reply.text(reply.self_label()));
  out.raw("}}");
}

// The reply's bytes into `out`, with `ending` after them.
void write_with_ending(const BridgeReply& reply, std::string_view ending, std::string& out) {
  std::visit(
      [&](const auto& shape) {
        ReplyWriter writer(out, expected_size(shape) + ending.size());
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
  std::string paths;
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
  take_spare(paths_, spare_list_buffers.paths);
  take_spare(items_, spare_list_buffers.items);
}

ListReply::~ListReply() {
  give_spare(texts_, spare_list_buffers.texts);
  give_spare(paths_, spare_list_buffers.paths);
  give_spare(items_, spare_list_buffers.items);
}

void ListReply::reserve(std::size_t items) {
  items_.reserve(items);
  texts_.reserve(texts_.size() + items * 40);  // an id and a label of typical length
}

ListReply::Span ListReply::keep(std::string_view text) {
  const std::size_t start = texts_.size();
  texts_.append(text);
  return span(start, texts_.size());
}

void ListReply::set_self(std::string_view id, std::string_view label) {
  self_id_ = keep(id);
  self_label_ = keep(label);
}

void ListReply::add(Array array, std::string_view id, std::string_view label) {
  const Span id_span = keep(id);
  items_.push_back(Item{array, false, id_span, keep(label), Span{}});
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
