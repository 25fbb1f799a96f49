// The launch's bridge token and the per-terminal tokens derived from it.
#pragma once

#include <string>
#include <string_view>

namespace nalvo {

// 128 bits from the system's random source, written in decimal.
std::string make_random_token();
// The launch's bridge token: a random token.
inline std::string make_bridge_token() { return make_random_token(); }

// The token a terminal gets as NALVO_TOKEN: HMAC-SHA-256 of the node id keyed by the
// bridge token's bytes, its first 16 bytes read as a big-endian number, in decimal.
// Tokens are per terminal so one agent cannot speak as another.
std::string derive_terminal_token(std::string_view bridge_token, std::string_view node_id);

// Compares two texts in time that depends only on their lengths.
bool tokens_equal(std::string_view a, std::string_view b);

}  // namespace nalvo
