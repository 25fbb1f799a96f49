// A list reply as the bridge writes it, whose `connections` array holds many agents.
#pragma once

#include <string>

namespace nalvo::testing {

// `entries` agents with ids and labels of a typical length, on one line.
inline std::string list_reply_text(int entries) {
  std::string text = R"({"browsers":[],"connections":[)";
  for (int i = 0; i < entries; ++i) {
    if (i > 0) text += ',';
    text += R"({"id":"terminal-lq2x5k9a-)" + std::to_string(1000 + i) + R"(","label":"terminal número )" +
            std::to_string(i) + "\"}";
  }
  return text + R"(],"diagrams":[],"htmls":[],"notes":[],"ok":true,"self":{"id":"t-1","label":"Dev"}})" + "\n";
}

}  // namespace nalvo::testing
