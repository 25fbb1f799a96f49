// Reading the bridge's reply and printing it in Portuguese for the agent.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace nalvo::cli {

// What may surround the reply's JSON text, on its line and on blank lines before it.
inline constexpr std::string_view kReplyWhiteSpace = " \t\n\r\f\v";

// The trimmed reply text as JSON; {"ok":false,"error":"resposta inválida"} when it does not parse
// or nests 128 levels deep.
nlohmann::json parse_bridge_reply(std::string_view text);

// Nothing for a successful reply (an object whose ok is true); else the error text to show.
std::optional<std::string> reply_failure(const nlohmann::json& reply);

// The standard-output text for a successful reply to `verb`.
std::string render_bridge_reply(std::string_view verb, const nlohmann::json& reply);

}  // namespace nalvo::cli
