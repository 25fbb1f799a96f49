// Which words of each verb fill which request fields, and the request line on the wire.
#include "bridge_request.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace nalvo::cli {
namespace {

constexpr std::array<std::string_view, 7> kVerbs = {"list", "send", "reply", "note", "diagram", "html", "browser"};

// Words first..end joined with single spaces.
std::string join_words(const std::vector<std::string>& words, std::size_t first) {
  std::string joined;
  for (std::size_t i = first; i < words.size(); ++i) {
    if (i > first) joined += ' ';
    joined += words[i];
  }
  return joined;
}

}  // namespace

bool is_known_verb(std::string_view verb) {
  for (std::string_view known : kVerbs) {
    if (verb == known) return true;
  }
  return false;
}

std::string_view usage_text(std::string_view verb) {
  if (verb == "send") return "uso: nalvo send <alvo> <mensagem>  |  nalvo send <mensagem>";
  if (verb == "reply") return "uso: nalvo reply <sua resposta>";
  if (verb == "note") return "uso: nalvo note <titulo> [conteudo inicial]";
  if (verb == "diagram") return "uso: nalvo diagram <titulo> [json {boxes,arrows}]";
  if (verb == "html") return "uso: nalvo html <titulo> [html inicial]";
  if (verb == "browser") return "uso: nalvo browser [nome] <url>";
  return "";
}

std::optional<BridgeRequest> build_bridge_request(const BridgeEnvironment& environment, std::string_view verb,
                                                  const std::vector<std::string>& words) {
  BridgeRequest request{environment.token, environment.node_id, std::string(verb), {}, {}, {}, {}, {}};
  if (verb == "list") return request;
  if (words.empty()) return std::nullopt;
  const std::size_t n = words.size();
  if (verb == "send") {
    if (n == 1) {
      request.message = words[0];
    } else {
      request.target = words[0];
      request.message = join_words(words, 1);
    }
  } else if (verb == "reply") {
    request.message = join_words(words, 0);
  } else if (verb == "note" || verb == "html" || verb == "diagram") {
    request.title = words[0];
    if (n >= 2) (verb == "diagram" ? request.diagram : request.message) = join_words(words, 1);
  } else if (verb == "browser") {
    if (n == 1) {
      request.url = words[0];
    } else {
      request.target = words[0];
      request.url = words[1];
    }
  } else {
    return std::nullopt;
  }
  return request;
}

std::string serialize_bridge_request(const BridgeRequest& request) {
  // nlohmann::json keeps object keys in a std::map, so they come out in byte order.
  nlohmann::json object = nlohmann::json::object();
  object["token"] = request.token;
  object["from"] = request.from;
  object["verb"] = request.verb;
  auto put = [&](const char* key, const std::optional<std::string>& value) {
    if (value) object[key] = *value;
  };
  put("target", request.target);
  put("message", request.message);
  put("title", request.title);
  put("diagram", request.diagram);
  put("url", request.url);
  // Words that are not UTF-8 travel with U+FFFD in place of the bad bytes: the bridge drops
  // a line that is not UTF-8 without answering.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace nalvo::cli
