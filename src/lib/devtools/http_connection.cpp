// HTTP requests of the endpoint: the /json answers, and the WebSocket upgrades to the multiplexer.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>

#include "devtools/endpoint_state.hpp"
#include "common/log.hpp"
#include "devtools/http_routes.hpp"
#include "devtools/protocol_description.hpp"
#include "devtools/socket_client.hpp"

namespace nalvo::devtools {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

// Caps on a request's header block and its body; read_next answers an overrun of either with a 431
// instead of dropping the socket.
constexpr std::size_t header_limit = 16 * 1024;
constexpr std::size_t body_limit = 16 * 1024;
// Deadline for each read and each write on the stream. When it expires, the pending operation
// fails, and the read handler turns that into shut().
constexpr auto request_deadline = std::chrono::seconds(15);

// One plain HTTP connection: it reads a request, answers it, and reads the next one while
// keep-alive holds. An upgrade hands the stream to a SocketClient instead. The object registers
// itself in the endpoint's connection set so the endpoint can shut it, and removes itself when
// shut.
class HttpConnection : public Connection, public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(std::shared_ptr<EndpointState> state, beast::tcp_stream stream)
      : state_(std::move(state)), stream_(std::move(stream)) {}

  // Needs an existing shared_ptr owner, or shared_from_this throws; serve_http calls it straight
  // after make_shared.
  void start() {
    state_->connections.insert(shared_from_this());
    read_next();
  }

  // Calling it twice does nothing, because of shut_. Pending handlers check shut_ and return
  // without touching the closed stream.
  void shut() override {
    if (shut_) return;
    shut_ = true;
    beast::error_code ignored;
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    stream_.close();
    // The set holds weak pointers, so erasing does not end the object. Handlers that captured self
    // keep it alive until they finish.
    state_->connections.erase(weak_from_this());
  }

 private:
  using Request = http::request<http::string_body>;
  using Response = http::response<http::string_body>;

  // Each request gets a fresh parser, since a Beast parser reads a single message. buffer_
  // persists, so bytes already read past one request are kept for the next.
  void read_next() {
    parser_.emplace();
    parser_->header_limit(header_limit);
    parser_->body_limit(body_limit);
    stream_.expires_after(request_deadline);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      // After shut(), the cancelled read still completes with an error. Returning here avoids
      // shutting twice or answering on a closed stream.
      if (self->shut_) return;
      // An oversized request is answered rather than dropped. keep_alive_ still holds the previous
      // request's value here, false on the first request, and that decides whether reading
      // resumes.
      if (error == http::error::header_limit || error == http::error::body_limit)
        return self->answer(http::status::request_header_fields_too_large, "Request too large");
      // Any other error ends the connection, including an expired deadline and the peer closing.
      if (error) return self->shut();
      self->handle(self->parser_->release());
    });
  }

  void handle(Request request) {
    // Stored before any answer, so every response path, errors included, follows the client's
    // keep-alive choice.
    keep_alive_ = request.keep_alive();
    std::string_view host(request[http::field::host].data(), request[http::field::host].size());
    // Of two Host headers one is what a proxy or a page checked, the other what is served: neither counts.
    if (request.count(http::field::host) > 1 || !host_is_address(host))
      return answer(http::status::internal_server_error,
                    "Host header is specified and is not an IP address or localhost.");
    std::string_view target(request.target().data(), request.target().size());
    Route route = route_of(target);
    std::string socket_host_text = socket_host(host, state_->port);
    using Kind = Route::Kind;
    // Every upgrade request goes to upgrade(), whatever its route; refuse_upgrade answers all but
    // the browser socket and listed page sockets.
    if (websocket::is_upgrade(request)) return upgrade(std::move(request), route);
    switch (route.kind) {
      case Kind::version:
        return answer_json(version_answer(state_->facts.version, socket_host_text, state_->facts.browser_id));
      case Kind::list: {
        Json list = Json::array();
        for (const auto& [id, info] : state_->multiplexer.targets())
          if (is_listed_type(info.value("type", std::string())))
            list.push_back(target_entry(info, socket_host_text, revision()));
        return answer_json(list);
      }
      case Kind::protocol: {
        std::optional<std::string> description = protocol_description();
        if (!description) return answer(http::status::internal_server_error, "Could not load the protocol description");
        return answer(http::status::ok, std::move(*description));
      }
      case Kind::new_target:
        // Any other verb, GET included, is refused with a 405 that names the verb used.
        if (request.method() != http::verb::put)
          return answer(http::status::method_not_allowed,
                        "Using unsafe HTTP verb " + std::string(request.method_string()) +
                            " to invoke /json/new. This action supports only PUT verb.");
        return new_target(route.argument, socket_host_text);
      case Kind::activate:
        return target_command("Target.activateTarget", route.argument, "Target activated");
      case Kind::close:
        return target_command("Target.closeTarget", route.argument, "Target is closing");
      // Also reached by /devtools/ paths sent without an upgrade. For any path outside /json/,
      // unknown_command_text yields an empty body.
      default:
        return answer(http::status::not_found, unknown_command_text(target));
    }
  }

  std::string revision() const { return state_->facts.version.value("revision", std::string()); }

  // True only for an id the multiplexer knows whose type is listed; activate, close and page
  // sockets all go through this test.
  bool is_listed(const std::string& target) const {
    const auto& targets = state_->multiplexer.targets();
    auto found = targets.find(target);
    return found != targets.end() && is_listed_type(found->second.value("type", std::string()));
  }

  // Answers an upgrade that may not go on; false when none was given.
  bool refuse_upgrade(const Request& request, const Route& route) {
    // Each refusal also clears keep_alive_, so the connection closes after the error is written.
    // Returning true tells upgrade() to stop.
    auto refuse = [this](http::status status, std::string why) {
      keep_alive_ = false;
      answer(status, std::move(why));
      return true;
    };
    using Kind = Route::Kind;
    // A browser socket must carry this browser's own id. A page socket must carry a listed target:
    // "/devtools/page/ABC" passes only while ABC is listed.
    if (!(route.kind == Kind::browser_socket && route.argument == state_->facts.browser_id) &&
        !(route.kind == Kind::page_socket && is_listed(route.argument)))
      return refuse(http::status::not_found, "No such target id: " + route.argument);
    // A web page may open a WebSocket anywhere; only programs get one here: those that send no
    // Origin, and those that send the endpoint's own, which no page has (the endpoint serves none).
    std::string_view origin(request[http::field::origin].data(), request[http::field::origin].size());
    // Two Origin headers are refused outright, since origin shows only the first of them.
    std::size_t origins = request.count(http::field::origin);
    if (origins > 1 || (origins == 1 && !origin_is_own(origin, state_->port)))
      return refuse(http::status::forbidden,
                    "Rejected an incoming WebSocket connection from the " + std::string(origin) + " origin.");
    // Handshakes still in flight count toward the limit (see open_sockets), so simultaneous
    // upgrades cannot all pass before any of them completes.
    if (open_sockets(*state_) >= state_->limits.sockets) {
      std::string most = std::to_string(state_->limits.sockets);
      log_error("[devtools] conexão WebSocket recusada na porta " + std::to_string(state_->port) + ": já há " + most +
                " abertas\n");
      return refuse(http::status::service_unavailable, "Há " + most + " conexões WebSocket abertas, o máximo.");
    }
    return false;
  }

  void upgrade(Request request, const Route& route) {
    if (refuse_upgrade(request, route)) return;
    // Without this, the HTTP deadline would close the socket during its WebSocket life. The
    // WebSocket timeouts set below take over.
    stream_.expires_never();
    shut_ = true;  // the socket client owns the connection from here on
    // Removed before the stream moves, so the endpoint never shuts this object over a socket it no
    // longer holds.
    state_->connections.erase(weak_from_this());
    auto client = std::make_shared<SocketClient>(state_, SocketClient::Socket(std::move(stream_)));
    bool page = route.kind == Route::Kind::page_socket;
    std::string target = route.argument;
    SocketClient::Socket& socket = client->socket();
    // A client that neither sends nor answers the pings of a silent stretch is gone: its socket goes too.
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    // Beast's suggested server timeouts, with the idle period taken from the endpoint's limit.
    timeouts.idle_timeout = state_->limits.socket_idle;
    socket.set_option(timeouts);
    // Counted from here until the handshake ends either way, so open_sockets includes it in the
    // meantime.
    ++state_->handshakes;
    // The handler captures state and client, not this. Once upgrade returns, nothing else holds
    // this object.
    socket.async_accept(request, [state = state_, client, page, target](beast::error_code error) {
      --state->handshakes;
      if (error) return client->shut();
      client->start(page, target);
    });
  }

  void new_target(const std::string& url, std::string socket_host_text) {
    bool sent = state_->multiplexer.call(
        "Target.createTarget", {{"url", url}}, [self = shared_from_this(), url, socket_host_text](Result<Json> result) {
          if (self->shut_) return;
          if (!result) return self->answer(http::status::internal_server_error, result.error());
          std::string id = result->value("targetId", std::string());
          const auto& targets = self->state_->multiplexer.targets();
          auto found = targets.find(id);
          // If the new target is not yet in the multiplexer's list, its entry is built from the
          // returned id and the requested URL, with type "page".
          Json info = found != targets.end() ? found->second : Json{{"targetId", id}, {"type", "page"}, {"url", url}};
          self->answer_json(target_entry(info, socket_host_text, self->revision()));
        });
    // A call that could not be sent is answered at once with a 503; otherwise the reply handler
    // answers.
    if (!sent) answer(http::status::service_unavailable, "The browser is not running");
  }

  // Shared by activate and close. The id must already be listed, a failed call is reported as an
  // unknown id (404), and success answers with the text in done.
  void target_command(const char* method, const std::string& target, const char* done) {
    if (!is_listed(target)) return answer(http::status::not_found, "No such target id: " + target);
    bool sent = state_->multiplexer.call(method, {{"targetId", target}},
                                         [self = shared_from_this(), target, done](Result<Json> result) {
                                           if (self->shut_) return;
                                           if (!result)
                                             return self->answer(http::status::not_found, "No such target id: " + target);
                                           self->answer(http::status::ok, done);
                                         });
    if (!sent) answer(http::status::service_unavailable, "The browser is not running");
  }

  // Pretty-printed with three-space indentation.
  void answer_json(const Json& body) { answer(http::status::ok, body.dump(3)); }

  void answer(http::status status, std::string body) {
    // 11 is HTTP/1.1 in Beast's version encoding.
    auto response = std::make_shared<Response>(status, 11);
    // Every answer, errors that quote the request too, is JSON to a browser: nothing here renders or runs.
    response->set(http::field::content_type, "application/json; charset=UTF-8");
    response->set("Content-Security-Policy", "frame-ancestors 'none'");
    // With false, Beast sends Connection: close, and the write handler shuts instead of reading
    // again.
    response->keep_alive(keep_alive_);
    response->body() = std::move(body);
    // Sets Content-Length to the body's size.
    response->prepare_payload();
    stream_.expires_after(request_deadline);
    // response is captured so it outlives the write, since async_write works on a reference to it.
    http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code error, std::size_t) {
      if (self->shut_) return;
      if (error || !response->keep_alive()) return self->shut();
      self->read_next();
    });
  }

  std::shared_ptr<EndpointState> state_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  // Kept in an optional so read_next can replace it for every request.
  std::optional<http::request_parser<http::string_body>> parser_;
  bool keep_alive_ = false;
  // Set by shut() or by the hand-off in upgrade; every handler checks it first.
  bool shut_ = false;
};

}  // namespace

// Counts WebSocket clients: handshakes in progress plus live connections that are SocketClients.
// An expired pointer locks to null, and dynamic_cast of null is null, so it is skipped.
std::size_t open_sockets(const EndpointState& state) {
  std::size_t count = state.handshakes;
  for (const std::weak_ptr<Connection>& weak : state.connections)
    if (std::shared_ptr<Connection> connection = weak.lock(); dynamic_cast<SocketClient*>(connection.get())) ++count;
  return count;
}

// Takes an accepted TCP stream; after start, only the pointers captured by pending handlers keep
// the connection alive.
void serve_http(std::shared_ptr<EndpointState> state, beast::tcp_stream stream) {
  std::make_shared<HttpConnection>(std::move(state), std::move(stream))->start();
}

}  // namespace nalvo::devtools
