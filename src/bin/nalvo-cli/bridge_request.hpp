// Turning the command line into one bridge request, and writing it as one line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_environment.hpp"

namespace nalvo::cli {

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

// True for the seven verbs, compared exactly.
bool is_known_verb(std::string_view verb);

// The usage text of a verb that needs words (without the final line feed).
std::string_view usage_text(std::string_view verb);

// The request for a known verb and the words after it; nothing when the verb lacks its words.
std::optional<BridgeRequest> build_bridge_request(const BridgeEnvironment& environment, std::string_view verb,
                                                  const std::vector<std::string>& words);

// Compact JSON with keys in byte order, absent keys left out, followed by one line feed.
std::string serialize_bridge_request(const BridgeRequest& request);

}  // namespace nalvo::cli
