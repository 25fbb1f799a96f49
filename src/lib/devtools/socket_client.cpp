// A WebSocket client's reads go to the multiplexer as they come; its messages go out one at a time.
#include "devtools/socket_client.hpp"

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include "common/log.hpp"

namespace nalvo::devtools {

namespace beast = boost::beast;

namespace {
// How long a closed client's last messages may take to be written before its socket goes.
constexpr auto close_grace = std::chrono::seconds(5);
}  // namespace

SocketClient::SocketClient(std::shared_ptr<EndpointState> state, Socket socket)
    : state_(std::move(state)), socket_(std::move(socket)), close_timer_(state_->io) {
  socket_.read_message_max(client_message_limit);
  // One frame per message: the browser's own endpoint does the same, and fragments only cost.
  socket_.auto_fragment(false);
}

void SocketClient::start(bool page, const std::string& target) {
  auto self = shared_from_this();
  state_->connections.insert(self);
  joined_ = true;  // a close() from inside the connect below turns it off again
  id_ = page ? state_->multiplexer.connect_page_client(target, self) : state_->multiplexer.connect_browser_client(self);
  if (joined_) read_next();
}

void SocketClient::read_next() {
  socket_.async_read(incoming_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    if (self->ended_) return;
    if (error) return self->end({});
    std::string message = beast::buffers_to_string(self->incoming_.data());
    self->incoming_.consume(self->incoming_.size());
    self->state_->multiplexer.from_client(self->id_, message);
    if (self->ended_ || !self->joined_) return;
    // Over its bound toward the browser it waits, as a terminal whose pump stops reading.
    if (self->state_->multiplexer.reading_paused(self->id_)) self->paused_ = true;
    else self->read_next();
  });
}

void SocketClient::resume() {
  if (!paused_ || ended_) return;
  paused_ = false;
  // Not from inside the multiplexer's call: the read may complete at once.
  boost::asio::post(state_->io, [self = shared_from_this()] {
    if (!self->ended_ && self->joined_) self->read_next();
  });
}

void SocketClient::deliver(std::string message) {
  if (ended_) return;
  if (writing_) queued_bytes_ += message.size();
  outgoing_.push_back(std::move(message));
  if (queued_bytes_ > client_queue_limit) {
    // Called from inside the multiplexer, which must not be re-entered: the end comes next.
    boost::asio::post(state_->io, [self = shared_from_this()] {
      self->end("[devtools] cliente desconectado: não lê suas mensagens (mais de " +
                std::to_string(client_queue_limit >> 20) + " MiB na fila)\n");
    });
    return;
  }
  if (!writing_) write_next();
}

void SocketClient::write_next() {
  if (outgoing_.empty() || ended_) {
    writing_ = false;
    if (closing_) shut();
    return;
  }
  writing_ = true;
  socket_.text(true);
  socket_.async_write(boost::asio::buffer(outgoing_.front()), [self = shared_from_this()](beast::error_code error, std::size_t) {
    if (self->ended_) return;
    if (error) return self->end({});
    self->outgoing_.pop_front();
    if (!self->outgoing_.empty()) self->queued_bytes_ -= self->outgoing_.front().size();
    self->write_next();
  });
}

void SocketClient::end(const std::string& why) {
  if (ended_) return;
  if (!why.empty()) log_error(why);
  bool was_joined = joined_;
  shut();
  if (was_joined) state_->multiplexer.disconnect(id_);
}

void SocketClient::close() {
  // The multiplexer forgot this client already; the socket goes once the multiplexer has returned
  // and what it was given last (an answer to its Browser.close) is written, or after a while.
  joined_ = false;
  closing_ = true;
  if (!writing_) {
    boost::asio::post(state_->io, [self = shared_from_this()] { self->shut(); });
    return;
  }
  close_timer_.expires_after(close_grace);
  close_timer_.async_wait([self = shared_from_this()](beast::error_code error) {
    if (!error) self->shut();
  });
}

void SocketClient::shut() {
  if (ended_) return;
  ended_ = true;
  joined_ = false;
  close_timer_.cancel();
  // The queue goes with the client, not before: a write in flight may still point into it.
  beast::error_code ignored;
  beast::get_lowest_layer(socket_).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(socket_).close();
  state_->connections.erase(weak_from_this());
}

}  // namespace nalvo::devtools
