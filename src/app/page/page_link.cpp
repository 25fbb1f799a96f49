// The page link's server, on its own thread: our own TCP listener admits loopback peers of this user and
// hands them to the WebSocket server, which completes the handshake; the secret is checked before any
// message goes either way.
#include "page/page_link.hpp"

#include <unistd.h>

#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <chrono>
#include <future>
#include <optional>

#include "common/bridge_token.hpp"
#include "common/log.hpp"
#include "platform/socket_peer.hpp"

namespace nalvo::app {

namespace {

constexpr std::string_view secret_protocol_prefix = "nalvo-secret-";
constexpr std::chrono::milliseconds page_message_spacing{4};
// Bytes sent that the page has not confirmed: past this, what follows waits in the outbox, not in the socket.
constexpr std::uint64_t page_link_window = 8 * 1024 * 1024;

void log_refusal(const std::string& reason) { log_error("[page-link] conexão recusada: " + reason + "\n"); }

// Why the TCP peer on `descriptor` may not speak to the page link; nothing when it may.
std::optional<std::string> peer_refusal(qintptr descriptor) {
  Result<uid_t> owner = platform::loopback_peer_uid(static_cast<int>(descriptor));
  if (!owner) return owner.error();
  if (*owner != geteuid()) return "de outro usuário (uid " + std::to_string(*owner) + ")";
  return std::nullopt;
}

// Whether one of the subprotocols the page offered is the one carrying `secret`, compared in constant time.
bool offers_secret(const QWebSocket& socket, const std::string& secret) {
  const std::string expected = page_link_secret_protocol(secret);
  const QList<QByteArray> offered = socket.request().rawHeader("Sec-WebSocket-Protocol").split(',');
  bool found = false;
  for (const QByteArray& protocol : offered) found = tokens_equal(protocol.trimmed().toStdString(), expected) || found;
  return found;
}

}  // namespace

std::string page_link_secret_protocol(const std::string& secret) {
  return std::string(secret_protocol_prefix) + secret;
}

class PageLink::Server : public QObject {
 public:
  Server(const std::string& secret, const Handlers& handlers, PageOutbox& outbox)
      : secret_(secret),
        handlers_(handlers),
        outbox_(outbox),
        tcp_(new QTcpServer(this)),
        websockets_(new QWebSocketServer(QStringLiteral("nalvo"), QWebSocketServer::NonSecureMode, this)),
        spacing_(new QTimer(this)) {
    websockets_->setSupportedSubprotocols({QString::fromUtf8(page_link_protocol.data(), page_link_protocol.size())});
    connect(tcp_, &QTcpServer::newConnection, this, [this] { take_tcp_connections(); });
    connect(websockets_, &QWebSocketServer::newConnection, this, [this] { take_websockets(); });
    spacing_->setSingleShot(true);
    connect(spacing_, &QTimer::timeout, this, [this] { flush(); });
    connect(websockets_, &QWebSocketServer::serverError, this, [](QWebSocketProtocol::CloseCode code) {
      log_refusal("aperto de mão WebSocket falhou (" + std::to_string(static_cast<int>(code)) + ")");
    });
  }

  Result<std::uint16_t> listen() {
    if (!tcp_->listen(QHostAddress::LocalHost, 0)) return fail(tcp_->errorString().toStdString());
    return static_cast<std::uint16_t>(tcp_->serverPort());
  }

  // Sends what gathered in the outbox as one message; without a page it is dropped. A lone item goes at
  // once; while items keep coming, one message per spacing takes all that gathered, since every message
  // costs the page's main thread a task of its own. While the page is behind, its receipts send again.
  void flush() {
    if (!page_) {
      outbox_.clear();
      return;
    }
    if (unconfirmed_ >= page_link_window) return;
    auto now = std::chrono::steady_clock::now();
    if (now < next_send_) {
      if (!spacing_->isActive()) spacing_->start(std::chrono::ceil<std::chrono::milliseconds>(next_send_ - now));
      return;
    }
    std::string batch = outbox_.take();
    if (batch.empty()) return;
    page_->sendBinaryMessage(QByteArray(batch.data(), static_cast<qsizetype>(batch.size())));
    unconfirmed_ += batch.size();
    next_send_ = now + page_message_spacing;
    if (outbox_.waiting() && !spacing_->isActive()) spacing_->start(page_message_spacing);
  }

 private:
  // Nagle's algorithm would hold small messages (a key's echo) back for tens of milliseconds.
  void take_tcp_connections() {
    while (QTcpSocket* socket = tcp_->nextPendingConnection()) {
      socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      if (std::optional<std::string> refusal = peer_refusal(socket->socketDescriptor())) {
        log_refusal(*refusal);
        socket->abort();
        socket->deleteLater();
        continue;
      }
      websockets_->handleConnection(socket);
    }
  }

  void take_websockets() {
    while (QWebSocket* socket = websockets_->nextPendingConnection()) {
      socket->setParent(this);
      if (!offers_secret(*socket, secret_)) {
        log_refusal("sem o segredo da página");
        socket->abort();
        socket->deleteLater();
        continue;
      }
      admit(socket);
    }
  }

  // The newest page wins: a reload's page replaces the one that was there.
  void admit(QWebSocket* socket) {
    if (page_) drop_page(/*connected_after=*/true);
    outbox_.clear();  // what gathered was meant for no page, or for the one replaced
    unconfirmed_ = 0;
    page_ = socket;
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
      if (socket == page_) receive(text.toStdString());
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
      if (socket == page_) drop_page(/*connected_after=*/false);
    });
    log_info("[page-link] página conectada\n");
    handlers_.connection(true);
  }

  void drop_page(bool connected_after) {
    QWebSocket* old = page_;
    page_ = nullptr;
    old->disconnect(this);
    old->abort();
    old->deleteLater();
    if (!connected_after) {
      log_info("[page-link] página desconectada\n");
      handlers_.connection(false);
    }
  }

  void receive(const std::string& text) {
    PageMessage message = decode_page_message(text);
    if (auto* call = std::get_if<PageCall>(&message)) {
      CommandAnswer answer = answer_for(call->id);
      handlers_.call(std::move(*call), std::move(answer));
    } else if (auto* acknowledgement = std::get_if<PageAcknowledgement>(&message)) {
      handlers_.acknowledge(*acknowledgement);
    } else if (auto* receipt = std::get_if<PageReceipt>(&message)) {
      unconfirmed_ -= std::min(receipt->bytes, unconfirmed_);
      if (receipt->characters > 0) handlers_.received(*receipt);
      if (outbox_.waiting()) flush();
    } else if (auto* drawn = std::get_if<PageDrawn>(&message)) {
      if (handlers_.drawn) handlers_.drawn(*drawn);
    } else if (std::holds_alternative<PageFlushed>(message)) {
      if (handlers_.flushed) handlers_.flushed();
    } else {
      log_error("[page-link] mensagem inválida da página: " + std::get<PageMessageError>(message).reason + "\n");
    }
  }

  CommandAnswer answer_for(const std::string& id) {
    return CommandAnswer([&outbox = outbox_, id](bool resolved, const Json& value) {
      outbox.post_answer(id, resolved, json_text(value));
    });
  }

  const std::string& secret_;
  const Handlers& handlers_;
  PageOutbox& outbox_;
  QTcpServer* tcp_;
  QWebSocketServer* websockets_;
  QWebSocket* page_ = nullptr;
  QTimer* spacing_;
  std::chrono::steady_clock::time_point next_send_;
  std::uint64_t unconfirmed_ = 0;  // bytes sent to `page_` that it has not confirmed
};

PageLink::PageLink(std::string secret, Handlers handlers)
    : secret_(std::move(secret)), handlers_(std::move(handlers)), outbox_([this] {
        if (Server* server = server_.load(std::memory_order_acquire))
          QMetaObject::invokeMethod(server, [server] { server->flush(); }, Qt::QueuedConnection);
      }) {}

PageLink::~PageLink() {
  if (!thread_) return;
  thread_->quit();
  thread_->wait();
}

Result<std::uint16_t> PageLink::start() {
  thread_ = std::make_unique<QThread>();
  thread_->setObjectName(QStringLiteral("page-link"));
  thread_->start();
  std::promise<Result<std::uint16_t>> listening;
  auto listened = listening.get_future();
  auto* server = new Server(secret_, handlers_, outbox_);
  server->moveToThread(thread_.get());
  QMetaObject::invokeMethod(server, [server, &listening] { listening.set_value(server->listen()); },
                            Qt::QueuedConnection);
  Result<std::uint16_t> port = listened.get();
  server_.store(server, std::memory_order_release);
  return port;
}

void PageLink::post_event(std::string_view name, std::string_view payload_json) {
  outbox_.post_event(name, payload_json);
}

}  // namespace nalvo::app
