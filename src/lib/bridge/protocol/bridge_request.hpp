// The request record an agent sends over the bridge, and its strict decoder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace nalvo::bridge {

// One request line, fields in wire (and array-form) order. Optional fields
// given as JSON null are absent.
struct BridgeRequest {
  std::string token;
  std::string from;
  std::string verb;
  std::optional<std::string> target;
  std::optional<std::string> message;
  std::optional<std::string> title;
  std::optional<std::string> diagram;
  std::optional<std::string> url;
};

// Decodes one request line (the server has already cut it at the first line
// feed and trimmed it; white space around the value is accepted anyway).
// Accepts the object form and the eight-value array form. Unknown keys are
// skipped whatever their value, at any nesting depth.
//
// On failure the error text is the decoder's message with its position, for
// example "missing field `token` at line 1 column 2". It does NOT carry the
// "json inválido: " prefix: the verb handler adds that when it answers.
Result<BridgeRequest> decode_bridge_request(std::string_view line);

}  // namespace nalvo::bridge
