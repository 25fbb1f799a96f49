// The request frame: every request is decoded, its sender's token checked, then its verb run.
#include "bridge/bridge_handler.hpp"

#include <exception>
#include <utility>

#include "bridge/bridge_verbs.hpp"
#include "bridge/text_rules.hpp"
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

BridgeReply run_frame(const Result<BridgeRequest>& request, const BridgeContext& context) {
  if (!request) return ErrorReply{"json inválido: " + request.error()};
  if (!token_matches(*request, context.token)) return ErrorReply{"token inválido"};
  for (const auto& [name, verb] : verbs)
    if (request->verb == name) return verb(*request, context);
  return ErrorReply{"verbo desconhecido: " + request->verb};
}

// Decodes with `decode`, then answers; a fault in either still gets an answer, and a graph left
// half-changed is marked broken.
template <class Decode>
BridgeReply answer(Decode decode, const BridgeContext& context) {
  try {
    return run_frame(decode(), context);
  } catch (const std::exception& error) {
    return ErrorReply{std::string("erro interno do bridge: ") + error.what()};
  }
}

}  // namespace

BridgeReply handle_bridge_request(std::string_view line, const BridgeContext& context) {
  return answer([line] { return decode_bridge_request(line); }, context);
}

BridgeReply handle_request_line(LineBuffer line, const BridgeContext& context) {
  return answer(
      [&line] {
        Result<BridgeRequest> request = decode_bridge_request(trim_white_space(line.view()));
        line.release();
        return request;
      },
      context);
}

}  // namespace nalvo::bridge
