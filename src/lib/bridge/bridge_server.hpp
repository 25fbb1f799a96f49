// The bridge's loopback server: one request line in, one reply line out, per connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "bridge/graph_state.hpp"
#include "common/event_sink.hpp"
#include "common/result.hpp"
#include "pty/pty_state.hpp"

namespace nalvo::bridge {

// What a client may cost the server.
struct BridgeLimits {
  std::size_t max_line_bytes = 16 * 1024 * 1024;
  // Request lines held at once: unfinished ones, and complete ones until their handler is done.
  // A complete line that does not fit beside the complete ones is refused; beyond it otherwise
  // the largest unfinished line is.
  std::size_t max_held_bytes = 64 * 1024 * 1024;
  std::chrono::milliseconds line_timeout{30'000};
  std::size_t max_waiting = 1024;
  std::size_t max_handlers = 64;
};

class BridgeServer {
 public:
  virtual ~BridgeServer() = default;  // stops accepting and joins every thread
  virtual std::uint16_t port() const = 0;
};

// Listens on 127.0.0.1 with a port the system picks; the error is the system's text.
Result<std::unique_ptr<BridgeServer>> start_bridge(EventSink& events, std::shared_ptr<pty::PtyState> ptys,
                                                   std::string token, std::shared_ptr<GraphState> graph,
                                                   BridgeLimits limits = {});

}  // namespace nalvo::bridge
