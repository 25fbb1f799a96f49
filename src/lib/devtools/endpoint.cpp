// Listening on loopback and admitting only this user's programs, checked before any byte is read.
#include "devtools/endpoint.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <cerrno>
#include <cstring>

#include "common/log.hpp"
#include "devtools/endpoint_state.hpp"

namespace nalvo::devtools {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// How long an accept waits while the process has no descriptor to spare.
constexpr auto descriptor_pause = std::chrono::milliseconds(200);

void accept_next(std::shared_ptr<EndpointState> state);

std::string out_of_descriptors_text(std::uint16_t port, const std::string& reason) {
  return "[devtools] a porta " + std::to_string(port) +
         " não aceita conexões agora: o aplicativo está sem descritores de arquivo livres (" + reason + ")\n";
}

// No descriptor left, for the socket or for the look-up that admits it: said once, tried again later,
// so the listener neither spins nor floods the log.
void out_of_descriptors(const std::shared_ptr<EndpointState>& state, const std::string& reason) {
  if (!state->out_of_descriptors) log_error(out_of_descriptors_text(state->port, reason));
  state->out_of_descriptors = true;
  state->retry.expires_after(descriptor_pause);
  state->retry.async_wait([state](boost::system::error_code error) {
    if (!error && state->open) accept_next(state);
  });
}

bool no_descriptor_left(const boost::system::error_code& error) {
  return error == boost::system::errc::too_many_files_open ||
         error == boost::system::errc::too_many_files_open_in_system;
}

// Whether this process could open one more descriptor now; the admitting look-up needs one.
bool descriptor_to_spare(int socket, std::string& reason) {
  int spare = fcntl(socket, F_DUPFD_CLOEXEC, 0);
  if (spare >= 0) {
    ::close(spare);
    return true;
  }
  reason = std::strerror(errno);
  return false;
}

// Serves the connection or closes it; false when the process is out of descriptors and the next
// accept waits for the retry.
bool admit_or_close(const std::shared_ptr<EndpointState>& state, tcp::socket socket) {
  boost::system::error_code error;
  std::string reason;
  if (state->admit(socket.native_handle())) {
    state->out_of_descriptors = false;
    socket.set_option(tcp::no_delay(true), error);
    serve_http(state, boost::beast::tcp_stream(std::move(socket)));
    return true;
  }
  bool starved = !descriptor_to_spare(socket.native_handle(), reason);
  socket.close(error);
  if (starved) {
    out_of_descriptors(state, reason);
    return false;
  }
  log_error("[devtools] conexão recusada na porta " + std::to_string(state->port) +
            ": o programa do outro lado não é deste usuário\n");
  return true;
}

void accept_next(std::shared_ptr<EndpointState> state) {
  state->acceptor.async_accept([state](boost::system::error_code error, tcp::socket socket) {
    if (!state->open) return;
    if (no_descriptor_left(error)) return out_of_descriptors(state, error.message());
    if (error || admit_or_close(state, std::move(socket))) accept_next(state);
  });
}

}  // namespace

std::string port_taken_text(std::uint16_t port) {
  return "a porta " + std::to_string(port) + " (DevTools) já está em uso por outro programa";
}

Endpoint::Endpoint(asio::io_context& io, Multiplexer& multiplexer, Admit admit, EndpointLimits limits)
    : state_(std::make_shared<EndpointState>(io, multiplexer, std::move(admit), limits)) {}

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
  state_->retry.cancel();
  auto connections = std::move(state_->connections);
  state_->connections.clear();
  for (const std::weak_ptr<Connection>& weak : connections)
    if (std::shared_ptr<Connection> connection = weak.lock()) connection->shut();
}

std::uint16_t Endpoint::port() const { return state_->port; }

}  // namespace nalvo::devtools
