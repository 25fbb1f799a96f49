// Listening on loopback and admitting only this user's programs, checked before any byte is read.
#include "devtools/endpoint.hpp"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "common/log.hpp"
#include "devtools/endpoint_state.hpp"

namespace nalvo::devtools {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

void accept_next(std::shared_ptr<EndpointState> state) {
  state->acceptor.async_accept([state](boost::system::error_code error, tcp::socket socket) {
    if (!state->open) return;
    if (!error) {
      if (!state->admit(socket.native_handle())) {
        log_error("[devtools] conexão recusada na porta " + std::to_string(state->port) +
                  ": o programa do outro lado não é deste usuário\n");
        boost::system::error_code ignored;
        socket.close(ignored);
      } else {
        socket.set_option(tcp::no_delay(true), error);
        serve_http(state, boost::beast::tcp_stream(std::move(socket)));
      }
    }
    accept_next(state);
  });
}

}  // namespace

std::string port_taken_text(std::uint16_t port) {
  return "a porta " + std::to_string(port) + " (DevTools) já está em uso por outro programa";
}

Endpoint::Endpoint(asio::io_context& io, Multiplexer& multiplexer, Admit admit)
    : state_(std::make_shared<EndpointState>(io, multiplexer, std::move(admit))) {}

Endpoint::~Endpoint() { close(); }

Status Endpoint::listen(std::uint16_t port) {
  boost::system::error_code error;
  tcp::endpoint where(asio::ip::address_v4::loopback(), port);
  tcp::acceptor& acceptor = state_->acceptor;
  acceptor.open(where.protocol(), error);
  // A listener left in TIME_WAIT by an earlier browser must not keep the next one from binding.
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(where, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    boost::system::error_code ignored;
    acceptor.close(ignored);
    if (error == asio::error::address_in_use) return fail(port_taken_text(port));
    return fail("a porta " + std::to_string(port) + " (DevTools): " + error.message());
  }
  state_->port = acceptor.local_endpoint().port();
  return {};
}

void Endpoint::serve(BrowserFacts facts) {
  state_->facts = std::move(facts);
  state_->open = true;
  accept_next(state_);
}

void Endpoint::close() {
  state_->open = false;
  boost::system::error_code ignored;
  state_->acceptor.close(ignored);
  auto connections = std::move(state_->connections);
  state_->connections.clear();
  for (const std::weak_ptr<Connection>& weak : connections)
    if (std::shared_ptr<Connection> connection = weak.lock()) connection->shut();
}

std::uint16_t Endpoint::port() const { return state_->port; }

}  // namespace nalvo::devtools
