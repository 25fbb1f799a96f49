// The bridge settings a terminal of the application gives the companion through its environment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nalvo::cli {

struct BridgeEnvironment {
  std::string node_id;
  std::uint16_t port = 0;
  std::string token;
};

// A port from 1 to 65535: decimal digits, one leading "+" allowed, leading zeros allowed.
std::optional<std::uint16_t> parse_bridge_port(std::string_view text);

// NALVO_NODE_ID, NALVO_PORT and NALVO_TOKEN; nothing unless all three are acceptable.
std::optional<BridgeEnvironment> read_bridge_environment();

}  // namespace nalvo::cli
