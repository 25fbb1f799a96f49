// The agents' endpoint in front of a fake browser: its HTTP answers, its WebSockets, who it admits,
// and a client that stops reading.
#include "devtools/endpoint.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <atomic>
#include <future>
#include <thread>

#include "devtools/fake_browser.hpp"
#include "platform/socket_peer.hpp"

namespace nalvo::devtools {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

class EndpointTest : public ::testing::Test {
 protected:
  void SetUp() override { start(admit_); }

  void start(Endpoint::Admit admit) {
    browser_.to_multiplexer = [this](std::string message) { multiplexer_->from_browser(message); };
    multiplexer_ = std::make_unique<Multiplexer>([this](std::string message, ClientId) {
      browser_.take(std::move(message));
      asio::post(io_, [this] { browser_.pump(); });
    });
    endpoint_ = std::make_unique<Endpoint>(io_, *multiplexer_, std::move(admit));
    ASSERT_TRUE(endpoint_->listen(0));
    port_ = endpoint_->port();
    multiplexer_->discover_targets();
    endpoint_->serve({{{"product", "Chrome/1.2.3"}, {"protocolVersion", "1.3"}}, "BROWSER-ID"});
    thread_ = std::thread([this] { io_.run(); });
  }

  void TearDown() override {
    // Stopped, once the handlers of what the close cancelled have run, rather than run dry: the
    // WebSocket keep-alive timers of closed clients may still be pending.
    asio::post(io_, [this] {
      endpoint_->close();
      asio::post(io_, [this] { io_.stop(); });
    });
    thread_.join();
  }

  // Runs `work` on the endpoint's thread and waits for it.
  template <class Work>
  auto on_io(Work work) {
    std::promise<decltype(work())> done;
    asio::post(io_, [&] { done.set_value(work()); });
    return done.get_future().get();
  }

  http::response<http::string_body> request(http::verb verb, const std::string& target,
                                            const std::string& host = "127.0.0.1") {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port_));
    http::request<http::empty_body> request(verb, target, 11);
    if (!host.empty()) request.set(http::field::host, host);
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response;
  }

  std::unique_ptr<websocket::stream<tcp::socket>> socket(asio::io_context& io, const std::string& path,
                                                         const std::string& origin = {}) {
    auto ws = std::make_unique<websocket::stream<tcp::socket>>(io);
    ws->next_layer().connect(tcp::endpoint(asio::ip::address_v4::loopback(), port_));
    if (!origin.empty())
      ws->set_option(websocket::stream_base::decorator(
          [origin](websocket::request_type& request) { request.set(http::field::origin, origin); }));
    ws->handshake("127.0.0.1:" + std::to_string(port_), path);
    return ws;
  }

  static Json exchange(websocket::stream<tcp::socket>& ws, const Json& message) {
    ws.write(asio::buffer(message.dump()));
    for (;;) {
      beast::flat_buffer buffer;
      ws.read(buffer);
      Json answer = Json::parse(beast::buffers_to_string(buffer.data()));
      if (answer.contains("id")) return answer;
    }
  }

  Endpoint::Admit admit_ = platform::peer_is_same_user;
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
  testing::FakeBrowser browser_;
  std::unique_ptr<Multiplexer> multiplexer_;
  std::unique_ptr<Endpoint> endpoint_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

TEST_F(EndpointTest, AnswersTheJsonThatAutomationToolsRead) {
  std::string host = "127.0.0.1:" + std::to_string(port_);
  for (const char* target : {"/json/version", "/json/version/"}) {
    auto response = request(http::verb::get, target, host);
    EXPECT_EQ(response.result(), http::status::ok) << target;
    EXPECT_EQ(response[http::field::content_type], "application/json; charset=UTF-8");
    Json version = Json::parse(response.body());
    EXPECT_EQ(version["Browser"], "Chrome/1.2.3");
    EXPECT_EQ(version["webSocketDebuggerUrl"], "ws://" + host + "/devtools/browser/BROWSER-ID");
  }
  for (const char* target : {"/json", "/json/list", "/json/list/"}) {
    Json list = Json::parse(request(http::verb::get, target, "localhost:" + std::to_string(port_)).body());
    // The browser's own interface pages are not listed.
    ASSERT_EQ(list.size(), 1u) << target;
    EXPECT_EQ(list[0]["id"], "PAGE-1");
    EXPECT_EQ(list[0]["type"], "page");
    EXPECT_EQ(list[0]["url"], "http://a/");
    EXPECT_EQ(list[0]["webSocketDebuggerUrl"], "ws://localhost:" + std::to_string(port_) + "/devtools/page/PAGE-1");
  }
}

TEST_F(EndpointTest, OpensActivatesAndClosesTargets) {
  auto refused = request(http::verb::get, "/json/new?http://x/");
  EXPECT_EQ(refused.result(), http::status::method_not_allowed);
  EXPECT_EQ(refused.body(), "Using unsafe HTTP verb GET to invoke /json/new. This action supports only PUT verb.");
  Json created = Json::parse(request(http::verb::put, "/json/new?http://x/a%20b").body());
  EXPECT_EQ(created["url"], "http://x/a b");
  std::string id = created["id"];
  EXPECT_EQ(browser_.last("Target.createTarget")["params"], (Json{{"url", "http://x/a b"}}));

  struct Case {
    std::string target;
    http::status status;
    std::string body;
  };
  const Case cases[] = {
      {"/json/activate/" + id, http::status::ok, "Target activated"},
      {"/json/close/" + id, http::status::ok, "Target is closing"},
      {"/json/activate/NOPE", http::status::not_found, "No such target id: NOPE"},
      {"/json/close/UI", http::status::not_found, "No such target id: UI"},
      {"/json/protocol", http::status::not_found, "Unknown command: /json/protocol"},
      {"/", http::status::not_found, "Unknown command: /"},
  };
  for (const Case& each : cases) {
    auto response = request(http::verb::get, each.target);
    EXPECT_EQ(response.result(), each.status) << each.target;
    EXPECT_EQ(response.body(), each.body) << each.target;
  }
  EXPECT_EQ(browser_.last("Target.closeTarget")["params"], (Json{{"targetId", id}}));
}

TEST_F(EndpointTest, RefusesHostNamesAndOversizedRequests) {
  // A web page whose name was pointed at this machine must get nothing.
  auto named = request(http::verb::get, "/json/version", "evil.example:9333");
  EXPECT_EQ(named.result(), http::status::internal_server_error);
  EXPECT_EQ(named.body(), "Host header is specified and is not an IP address or localhost.");
  EXPECT_EQ(request(http::verb::get, "/json/version", "[::1]:9333").result(), http::status::ok);

  auto huge = request(http::verb::get, "/json/version?" + std::string(64 * 1024, 'x'));
  EXPECT_EQ(huge.result(), http::status::request_header_fields_too_large);
}

TEST_F(EndpointTest, CarriesBrowserAndPageWebSocketsToTheMultiplexer) {
  asio::io_context io;
  auto browser = socket(io, "/devtools/browser/BROWSER-ID");
  Json answer = exchange(*browser, {{"id", 1}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "b"}}}});
  EXPECT_EQ(answer["result"]["result"]["value"], "b");
  EXPECT_EQ(browser_.last("Runtime.evaluate")["sessionId"], "BROWSER-SESSION-1");

  auto page = socket(io, "/devtools/page/PAGE-1");
  answer = exchange(*page, {{"id", 1}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "p"}}}});
  EXPECT_EQ(answer, (Json{{"id", 1}, {"result", {{"result", {{"type", "string"}, {"value", "p"}}}}}}));
  EXPECT_EQ(browser_.last("Runtime.evaluate")["sessionId"], "PAGE-SESSION-2");

  EXPECT_EQ(on_io([this] { return multiplexer_->client_count(); }), 2u);
  browser->close(websocket::close_code::normal);
  page->next_layer().close();
  // Both leave the multiplexer; the browser hears their sessions detached.
  for (int tries = 0; tries < 500 && on_io([this] { return multiplexer_->client_count(); }) > 0; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(on_io([this] { return multiplexer_->client_count(); }), 0u);
  EXPECT_EQ(on_io([this] { return browser_.count("Target.detachFromTarget"); }), 2);
}

TEST_F(EndpointTest, RefusesWebSocketsOfUnknownTargetsAndOfWebPages) {
  asio::io_context io;
  struct Case {
    std::string path;
    std::string origin;
  };
  const Case cases[] = {
      {"/devtools/browser/OTHER", ""},
      {"/devtools/page/NOPE", ""},
      {"/devtools/page/UI", ""},
      {"/devtools/browser/BROWSER-ID", "http://evil.example"},
  };
  for (const Case& each : cases) {
    EXPECT_THROW(socket(io, each.path, each.origin), beast::system_error) << each.path << " " << each.origin;
  }
  EXPECT_EQ(on_io([this] { return multiplexer_->client_count(); }), 0u);
}

// Nothing is read from a refused connection: the request goes unanswered, and the connection is closed.
void expect_closed_unread(std::uint16_t port) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  std::string request = "GET /json/version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  boost::system::error_code error;
  asio::write(socket, asio::buffer(request), error);
  char byte;
  std::size_t got = socket.read_some(asio::buffer(&byte, 1), error);
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(error == asio::error::eof || error == asio::error::connection_reset) << error.message();
}

// The test's own program is of this user: a refusing policy stands in for another one.
class RefusingEndpointTest : public EndpointTest {
 protected:
  void SetUp() override {
    admit_ = [this](int) {
      ++asked_;
      return false;
    };
    EndpointTest::SetUp();
  }
  std::atomic<int> asked_{0};
};

TEST_F(RefusingEndpointTest, ClosesConnectionsItDoesNotAdmitBeforeReadingThem) {
  expect_closed_unread(port_);
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(on_io([this] { return browser_.count("Target.attachToBrowserTarget"); }), 0);
}

TEST_F(EndpointTest, ClosesAnotherUsersConnectionBeforeReadingIt) {
  if (geteuid() != 0) GTEST_SKIP() << "making a connection as another user needs root";
  pid_t child = fork();
  if (child == 0) {
    // nobody: an account with no business here.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    expect_closed_unread(port_);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(on_io([this] { return browser_.count("Target.attachToBrowserTarget"); }), 0);
}

TEST_F(EndpointTest, DropsAClientThatStopsReadingWithoutHoldingTheOthers) {
  asio::io_context io;
  auto stuck = socket(io, "/devtools/browser/BROWSER-ID");
  auto reader = socket(io, "/devtools/browser/BROWSER-ID");
  exchange(*stuck, {{"id", 1}, {"method", "Browser.getVersion"}});
  // The stuck client's socket buffers are small, so what the browser sends it piles up in its queue.
  int small = 4096;
  setsockopt(stuck->next_layer().native_handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::string chunk(1 << 20, 'x');
  for (int sent = 0; sent < 48; ++sent) {
    on_io([&] {
      browser_.send({{"method", "Runtime.consoleAPICalled"}, {"sessionId", "BROWSER-SESSION-1"}, {"params", {{"text", chunk}}}});
      return 0;
    });
    // The other client is answered all along.
    Json answer = exchange(*reader, {{"id", sent}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "ok"}}}});
    ASSERT_EQ(answer["result"]["result"]["value"], "ok");
  }
  for (int tries = 0; tries < 500 && on_io([this] { return multiplexer_->client_count(); }) > 1; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(on_io([this] { return multiplexer_->client_count(); }), 1u) << "the stuck client was disconnected";
  EXPECT_EQ(exchange(*reader, {{"id", 99}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "still"}}}})["id"], 99);
}

}  // namespace
}  // namespace nalvo::devtools
