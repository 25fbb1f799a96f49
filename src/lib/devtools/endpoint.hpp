// The agents' DevTools endpoint: HTTP and WebSocket on 127.0.0.1, for the programs of this user only,
// in front of the multiplexer. Runs on the io_context's one thread, like the multiplexer.
#pragma once

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/json.hpp"
#include "common/result.hpp"
#include "devtools/multiplexer.hpp"

namespace nalvo::devtools {

// What the endpoint shows of the browser, known once the browser has answered.
struct BrowserFacts {
  Json version;            // Browser.getVersion's result
  std::string browser_id;  // the browser target's id, which names the browser WebSocket
};

// What the endpoint's WebSockets may hold: descriptors are the application's, shared with its terminals.
struct EndpointLimits {
  std::size_t sockets = 128;              // open at once, handshakes included
  std::chrono::seconds socket_idle{300};  // silence, a ping unanswered, after which one is closed
};

struct EndpointState;

class Endpoint {
 public:
  // Decides on an accepted socket before a byte of it is read; refused ones are closed.
  using Admit = std::function<bool(int socket)>;

  Endpoint(boost::asio::io_context& io, Multiplexer& multiplexer, Admit admit, EndpointLimits limits = {});
  ~Endpoint();
  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;

  // Binds 127.0.0.1:`port` (0 picks a free one); the reason when it cannot.
  Status listen(std::uint16_t port);
  // Starts accepting: connections wait in the backlog until the browser's facts are known.
  void serve(BrowserFacts facts);
  // Stops listening and closes every connection, HTTP and WebSocket.
  void close();
  std::uint16_t port() const;

 private:
  std::shared_ptr<EndpointState> state_;
};

// The answer when another program holds the port.
std::string port_taken_text(std::uint16_t port);

}  // namespace nalvo::devtools
