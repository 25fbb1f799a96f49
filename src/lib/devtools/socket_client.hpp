// One WebSocket client of the multiplexer, with bounded queues: a client that stops reading is
// disconnected once it falls too far behind, one that sends faster than the browser reads is not
// read until the browser has caught up, and neither holds up the browser or the other clients.
#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <deque>
#include <memory>
#include <string>

#include "devtools/endpoint_state.hpp"

namespace nalvo::devtools {

// Bytes that may wait for a client beyond the message being written to it.
inline constexpr std::size_t client_queue_limit = 32u << 20;
// The largest message a client may send.
inline constexpr std::size_t client_message_limit = 64u << 20;

class SocketClient : public ClientSink, public Connection, public std::enable_shared_from_this<SocketClient> {
 public:
  using Socket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

  SocketClient(std::shared_ptr<EndpointState> state, Socket socket);
  // Joins the multiplexer (as a browser client, or a page client of `target`) and starts reading.
  void start(bool page, const std::string& target);

  Socket& socket() { return socket_; }

  void deliver(std::string message) override;
  void close() override;
  void resume() override;
  void shut() override;

 private:
  void read_next();
  void write_next();
  // The connection ended from this side or the client's: the multiplexer forgets it.
  void end(const std::string& why);

  std::shared_ptr<EndpointState> state_;
  Socket socket_;
  ClientId id_ = 0;
  bool joined_ = false;
  bool ended_ = false;
  boost::beast::flat_buffer incoming_;
  std::deque<std::string> outgoing_;
  std::size_t queued_bytes_ = 0;  // in `outgoing_` past its front
  bool writing_ = false;
  bool paused_ = false;   // not reading while its commands wait for the pipe
  bool closing_ = false;  // let go by the multiplexer: the socket goes once the queue is written
  boost::asio::steady_timer close_timer_;
};

}  // namespace nalvo::devtools
