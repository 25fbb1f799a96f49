// What the endpoint's connections share: the multiplexer, the browser's facts and the open connections.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <functional>
#include <memory>
#include <set>

#include "devtools/endpoint.hpp"

namespace nalvo::devtools {

// Anything the endpoint must be able to close at once.
class Connection {
 public:
  virtual ~Connection() = default;
  virtual void shut() = 0;
};

struct EndpointState {
  EndpointState(boost::asio::io_context& io, Multiplexer& multiplexer, Endpoint::Admit admit, EndpointLimits limits)
      : io(io), multiplexer(multiplexer), admit(std::move(admit)), limits(limits), acceptor(io), retry(io) {}

  boost::asio::io_context& io;
  Multiplexer& multiplexer;
  Endpoint::Admit admit;
  EndpointLimits limits;
  boost::asio::ip::tcp::acceptor acceptor;
  boost::asio::steady_timer retry;  // the next accept, while the process is out of descriptors
  bool out_of_descriptors = false;  // said once, until a connection is accepted again
  std::size_t handshakes = 0;       // WebSockets upgrading, not yet in `connections`
  std::uint16_t port = 0;
  BrowserFacts facts;
  bool open = false;
  std::set<std::weak_ptr<Connection>, std::owner_less<std::weak_ptr<Connection>>> connections;
};

// The WebSockets open and upgrading.
std::size_t open_sockets(const EndpointState& state);

// Serves HTTP requests on an admitted connection, handing a WebSocket upgrade to a socket client.
void serve_http(std::shared_ptr<EndpointState> state, boost::beast::tcp_stream stream);

}  // namespace nalvo::devtools
