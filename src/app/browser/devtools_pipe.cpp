// Commands out and replies and events in, on the DevTools pipe, without ever blocking the GUI thread.
#include "browser/devtools_pipe.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

namespace nalvo::app {

// The write notifier starts off: a socket is writable nearly always, so it would fire without end;
// write_pending turns it on only while bytes wait in outgoing_.
DevToolsPipe::DevToolsPipe(int socket, QObject* parent)
    : QObject(parent),
      socket_(socket),
      reader_(new QSocketNotifier(socket, QSocketNotifier::Read, this)),
      writer_(new QSocketNotifier(socket, QSocketNotifier::Write, this)) {
  writer_->setEnabled(false);
  connect(reader_, &QSocketNotifier::activated, this, [this] { read_available(); });
  connect(writer_, &QSocketNotifier::activated, this, [this] { write_pending(); });
}

DevToolsPipe::~DevToolsPipe() { ::close(socket_); }

// Ids count up from 1 on each pipe. The reply is registered before the connection check, so on a
// pipe whose reader is off, disconnect fails it at once with the closed-connection text.
void DevToolsPipe::call(const std::string& method, Json params, const std::string& session, Reply reply) {
  Json message = {{"id", ++last_id_}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  if (reply) replies_[last_id_] = std::move(reply);
  if (!reader_->isEnabled()) {
    disconnect("conexão DevTools encerrada");
    return;
  }
  // Queued and then flushed at once; whatever the socket does not take now stays in outgoing_ for
  // the write notifier.
  outgoing_ += devtools_frame(message.dump());
  write_pending();
}

void DevToolsPipe::write_pending() {
  while (!outgoing_.empty()) {
    // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE and MSG_DONTWAIT keeps the GUI thread
    // from blocking. A partial send removes only the bytes taken: 10000 queued and 4096 sent
    // leaves 5904 for the next round.
    ssize_t sent = ::send(socket_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (sent < 0) return disconnect(std::string("conexão DevTools: ") + std::strerror(errno));
    outgoing_.erase(0, static_cast<std::size_t>(sent));
  }
  writer_->setEnabled(!outgoing_.empty());
}

void DevToolsPipe::read_available() {
  // One recv of at most 64 KiB per notification; the notifier fires again while more is waiting. A
  // message split across reads is held in frames_ until its NUL arrives.
  char buffer[65536];
  ssize_t got = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  // Zero bytes means the browser closed its end.
  if (got <= 0) return disconnect("conexão DevTools encerrada");
  for (const std::string& text : frames_.add(std::string_view(buffer, static_cast<std::size_t>(got)))) receive(text);
}

// Parsing with exceptions off drops text that is not a JSON object. The reply is moved out and
// erased before it runs, so it may issue new calls on this pipe.
void DevToolsPipe::receive(const std::string& text) {
  Json message = Json::parse(text, nullptr, false);
  if (!message.is_object()) return;
  if (message.contains("id")) {
    auto found = replies_.find(message.value("id", 0));
    if (found == replies_.end()) return;
    Reply reply = std::move(found->second);
    replies_.erase(found);
    // An error object yields its "message", or a fixed text without one; any other non-null error
    // is passed on as its JSON text.
    const Json& error = message.contains("error") ? message["error"] : Json();
    if (!error.is_null())
      reply(fail(error.is_object() ? error.value("message", std::string("erro DevTools")) : error.dump()));
    else reply(message.value("result", Json::object()));
    return;
  }
  // Messages without an "id" but with a "method" are events; the session is empty for events of
  // the browser's own session.
  if (on_event_ && message.contains("method"))
    on_event_(message.value("method", std::string()), message.value("params", Json::object()),
              message.value("sessionId", std::string()));
}

// Unlike disconnect, no waiting reply is run; as the reader stays off, a later call fails its
// reply through disconnect.
void DevToolsPipe::forget() {
  reader_->setEnabled(false);
  writer_->setEnabled(false);
  replies_.clear();
  on_event_ = nullptr;
}

// The browser is gone or the socket broke: nothing more goes out, and every waiting command fails.
void DevToolsPipe::disconnect(const std::string& reason) {
  reader_->setEnabled(false);
  writer_->setEnabled(false);
  outgoing_.clear();
  // The map is swapped out before the replies run, so a reply that calls again, and fails at once
  // through call, never touches the map being iterated.
  std::map<int, Reply> waiting;
  waiting.swap(replies_);
  for (auto& [id, reply] : waiting) reply(fail(reason));
}

}  // namespace nalvo::app
