// One request line out to the bridge on 127.0.0.1, its reply line back, within bounds.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace nalvo::cli {

struct ExchangeOutcome {
  bool ok = false;
  std::string reply;  // the reply line when ok
  std::string error;  // the system's error text, or which bound ran out, otherwise
};

// How long the companion waits on the bridge, and how much it reads, before giving up.
struct ExchangeBounds {
  std::chrono::milliseconds silence;  // the longest wait for the bridge to take or give a byte
  std::chrono::milliseconds overall;  // from connecting to the end of the reply line
  std::size_t max_reply_bytes;
};

// The bridge's slowest verb, send, stays silent for two terminal writes of at most 2 s each around
// its 120 ms pause, so 10 s of silence leaves room for one delivery queued behind another; the
// bridge gives up writing a reply after 30 s, so 40 s covers that verb and the longest reply write.
// An honest reply is a few MiB at most.
inline constexpr ExchangeBounds kBridgeExchangeBounds{std::chrono::seconds(10), std::chrono::seconds(40),
                                                      std::size_t{256} << 20};

// Connects, writes `line`, and reads up to the line feed that ends the reply (blank lines before it
// skipped) or to the end of the stream; the bridge may keep the connection open after its line.
ExchangeOutcome exchange_bridge_request(std::uint16_t port, const std::string& line,
                                        const ExchangeBounds& bounds = kBridgeExchangeBounds);

}  // namespace nalvo::cli
