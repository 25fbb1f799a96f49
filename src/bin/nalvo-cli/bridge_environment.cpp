// Reads and checks NALVO_NODE_ID, NALVO_PORT and NALVO_TOKEN.
#include "bridge_environment.hpp"

#include <cstdlib>

#include "utf8.hpp"

namespace nalvo::cli {
namespace {

// A variable that is unset or not valid UTF-8 counts as missing.
std::optional<std::string> read_variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::uint16_t> parse_bridge_port(std::string_view text) {
  // Only one leading plus is dropped, so "++5" fails at the digit check below, and a lone "+"
  // becomes empty and fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(c - '0');
    // Checked after every digit, so the value never grows past 655359 and long inputs cannot
    // overflow; "70000" fails on its last digit.
    if (value > 65535) return std::nullopt;
  }
  // Zero in any spelling, such as "000", is not a port.
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<BridgeEnvironment> read_bridge_environment() {
  auto node_id = read_variable("NALVO_NODE_ID");
  auto port_text = read_variable("NALVO_PORT");
  auto token = read_variable("NALVO_TOKEN");
  // An empty node id counts as missing, while an empty token is accepted.
  if (!node_id || node_id->empty() || !port_text || !token) return std::nullopt;
  auto port = parse_bridge_port(*port_text);
  if (!port) return std::nullopt;
  return BridgeEnvironment{std::move(*node_id), *port, std::move(*token)};
}

}  // namespace nalvo::cli
