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
  explicit ReplyWriter(std::size_t expected_size) { out_.reserve(expected_size); }

  void raw(std::string_view bytes) { out_.append(bytes); }

  // A JSON string: only the quote, the backslash and controls are escaped.
  void string(std::string_view text) {
    if (!is_valid_utf8(text)) throw SerializeFailure{};
    out_ += '"';
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out_.append(text.data() + run, i - run);
      run = i + 1;
      escape(c);
    }
    out_.append(text.data() + run, text.size() - run);
    out_ += '"';
  }

  void number(std::uint64_t value) {
    char digits[20];
    out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  }

  std::string take() { return std::move(out_); }

 private:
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

  std::string out_;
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
      if (item.path) out.string(reply.path(*item.path));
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

// The reply's bytes, with `ending` after them in the same buffer.
std::string write_with_ending(const BridgeReply& reply, std::string_view ending) {
  return std::visit(
      [&](const auto& shape) {
        try {
          ReplyWriter out(expected_size(shape) + ending.size());
          write_shape(out, shape);
          out.raw(ending);
          return out.take();
        } catch (const SerializeFailure&) {
          return std::string(kSerializeFailureReply) + std::string(ending);
        }
      },
      reply);
}

}  // namespace

void ListReply::reserve(std::size_t items) {
  items_.reserve(items);
  texts_.reserve(texts_.size() + items * 40);  // an id and a label of typical length
}

ListReply::Span ListReply::keep(std::string_view text) {
  Span span{texts_.size(), text.size()};
  texts_.append(text);
  return span;
}

void ListReply::set_self(std::string_view id, std::string_view label) {
  self_id_ = keep(id);
  self_label_ = keep(label);
}

void ListReply::add(Array array, std::string_view id, std::string_view label) {
  const Span id_span = keep(id);
  items_.push_back(Item{array, id_span, keep(label), std::nullopt});
}

std::string write_reply(const BridgeReply& reply) { return write_with_ending(reply, ""); }

std::string reply_line(const BridgeReply& reply) { return write_with_ending(reply, "\n"); }

}  // namespace nalvo::bridge
