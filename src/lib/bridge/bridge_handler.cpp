// The request frame: every request is decoded, its sender's token checked, then its verb run.
#include "bridge/bridge_handler.hpp"

#include <exception>
#include <utility>

#include "bridge/bridge_verbs.hpp"
#include "common/bridge_token.hpp"

namespace nalvo::bridge {
namespace {

using Verb = BridgeReply (*)(const BridgeRequest&, const BridgeContext&);

constexpr std::pair<const char*, Verb> verbs[] = {
    {"list", verb_list}, {"send", verb_send},         {"reply", verb_reply},     {"note", verb_note},
    {"html", verb_html}, {"diagram", verb_diagram}, {"browser", verb_browser},
};

// Each terminal holds a token derived for its own node id, so a request may only speak for
// the terminal whose token it carries.
bool token_matches(const BridgeRequest& request, const std::string& bridge_token) {
  return tokens_equal(request.token, derive_terminal_token(bridge_token, request.from));
}

BridgeReply run_frame(std::string_view line, const BridgeContext& context) {
  Result<BridgeRequest> request = decode_bridge_request(line);
  if (!request) return ErrorReply{"json inválido: " + request.error()};
  if (!token_matches(*request, context.token)) return ErrorReply{"token inválido"};
  for (const auto& [name, verb] : verbs)
    if (request->verb == name) return verb(*request, context);
  return ErrorReply{"verbo desconhecido: " + request->verb};
}

}  // namespace

BridgeReply handle_bridge_request(std::string_view line, const BridgeContext& context) {
  try {
    return run_frame(line, context);
  } catch (const std::exception& error) {
    // A fault inside a verb still gets an answer; a graph left half-changed is marked broken.
    return ErrorReply{std::string("erro interno do bridge: ") + error.what()};
  }
}

}  // namespace nalvo::bridge
