// What a terminal needs to reach the bridge: immutable once registered.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace nalvo {

struct BridgeState {
  std::string token;                            // this launch's bridge token; never logged
  std::optional<std::filesystem::path> cli_dir;  // folder of the installed companion, if installed
  std::uint16_t port = 0;                       // 0 when the bridge did not start
};

}  // namespace nalvo
