// Reply records to JSON, and the compact key-sorted reply line.
#include "bridge/protocol/bridge_reply.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "common/utf8.hpp"

namespace nalvo::bridge {

namespace {


struct SerializeFailure {};

Json agent_json(const ListedAgent& agent) { return Json{{"id", agent.id}, {"label", agent.label}}; }

Json document_json(const ListedDocument& document) {
  Json item{{"id", document.id}, {"label", document.label}, {"path", nullptr}};
  if (document.path) item["path"] = *document.path;
  return item;
}

Json browser_json(const ListedBrowser& browser) {
  return Json{{"cdp", browser.cdp}, {"id", browser.id}, {"label", browser.label}};
}

template <class Item, class ToJson>
Json array_json(const std::vector<Item>& items, ToJson to_json) {
  Json array = Json::array();
  for (const auto& item : items) array.push_back(to_json(item));
  return array;
}

Json shape_json(const ErrorReply& reply) { return Json{{"error", reply.error}, {"ok", false}}; }

Json shape_json(const ListReply& reply) {
  return Json{{"browsers", array_json(reply.browsers, browser_json)},
              {"connections", array_json(reply.connections, agent_json)},
              {"diagrams", array_json(reply.diagrams, document_json)},
              {"htmls", array_json(reply.htmls, document_json)},
              {"notes", array_json(reply.notes, document_json)},
              {"ok", true},
              {"self", agent_json(reply.self)}};
}

Json shape_json(const SentReply& reply) { return Json{{"ok", true}, {"sent", reply.sent}}; }

Json shape_json(const CreatedReply& reply) {
  return Json{{"label", reply.label}, {"ok", true}, {"path", reply.path}};
}

Json shape_json(const BrowserReply& reply) {
  return Json{{"cdp", reply.cdp}, {"created", reply.created}, {"label", reply.label}, {"ok", true}, {"url", reply.url}};
}


// A JSON string: only the quote, the backslash and controls are escaped.
void write_string(std::string& out, std::string_view text) {
  if (!is_valid_utf8(text)) throw SerializeFailure{};
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Floats do not occur in replies; should one appear it is written in its
// shortest round-trip form, and a non-finite one as null.
void write_float(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  std::array<char, 64> buffer{};
  auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  std::string_view text(buffer.data(), end - buffer.data());
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// Any value, compact, with the keys of every object in ascending byte order.
void write_value(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: out += "null"; return;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    case Json::value_t::number_float: write_float(out, value.get<double>()); return;
    case Json::value_t::string: write_string(out, value.get_ref<const std::string&>()); return;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        write_value(out, item);
      }
      out += ']';
      return;
    }
    case Json::value_t::object: {
      std::vector<std::pair<std::string_view, const Json*>> members;
      for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(it.key(), &it.value());
      std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      out += '{';
      bool first = true;
      for (const auto& [key, member] : members) {
        if (!first) out += ',';
        first = false;
        write_string(out, key);
        out += ':';
        write_value(out, *member);
      }
      out += '}';
      return;
    }
    default: throw SerializeFailure{};  // binary and discarded values have no JSON text
  }
}

}  // namespace

Json reply_to_json(const BridgeReply& reply) {
  return std::visit([](const auto& shape) { return shape_json(shape); }, reply);
}

std::string write_reply(const Json& reply) {
  std::string out;
  try {
    write_value(out, reply);
  } catch (const SerializeFailure&) {
    return kSerializeFailureReply;
  }
  return out;
}

std::string write_reply(const BridgeReply& reply) { return write_reply(reply_to_json(reply)); }

std::string reply_line(const Json& reply) { return write_reply(reply) + "\n"; }

std::string reply_line(const BridgeReply& reply) { return reply_line(reply_to_json(reply)); }

}  // namespace nalvo::bridge
