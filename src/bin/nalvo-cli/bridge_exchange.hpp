// One request line out to the bridge on 127.0.0.1, the whole reply back.
#pragma once

#include <cstdint>
#include <string>

namespace nalvo::cli {

struct ExchangeOutcome {
  bool ok = false;
  std::string reply;  // the reply text when ok
  std::string error;  // the system's error text otherwise
};

// Connects, writes `line`, reads until the server closes; blocking, without a time-out.
ExchangeOutcome exchange_bridge_request(std::uint16_t port, const std::string& line);

}  // namespace nalvo::cli
