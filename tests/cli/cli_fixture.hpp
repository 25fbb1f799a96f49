// The environment of a terminal of the application, and one companion run against a fake bridge.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_process.hpp"
#include "cli/fake_bridge.hpp"

namespace nalvo::testing {

inline constexpr const char* kNodeId = "terminal-lq2x5k-a1b2";
inline constexpr const char* kToken = "31415926535";

inline Environment terminal_environment(std::uint16_t port) {
  return {{"NALVO_NODE_ID", kNodeId}, {"NALVO_PORT", std::to_string(port)}, {"NALVO_TOKEN", kToken}};
}

struct Exchanged {
  std::optional<std::string> request;  // the line the bridge received
  CliRun run;
};

// Runs the companion with `words` against a bridge that answers `reply` byte for byte.
inline Exchanged exchange_with_cli(const std::vector<std::string>& words, std::string_view reply,
                                   std::optional<Environment> environment = std::nullopt) {
  FakeBridge bridge;
  CliProcess process(words, environment.value_or(terminal_environment(bridge.port())));
  Exchanged exchanged;
  exchanged.request = bridge.answer_one(reply);
  exchanged.run = process.finish();
  return exchanged;
}

}  // namespace nalvo::testing
