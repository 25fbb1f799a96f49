// The agents' endpoint in front of a fake browser: its HTTP answers, its WebSockets, who it admits,
// and a client that stops reading.
#include "devtools/endpoint.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iterator>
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

// Fixture that runs a real endpoint against a fake browser and multiplexer on a background thread.
// Subclasses assign admit_ or limits_ in their own SetUp before calling this one, because start
// reads those fields.
class EndpointTest : public ::testing::Test {
 protected:
  void SetUp() override { start(admit_, limits_); }

  // Both callbacks are wired before anything is sent. The fake browser's output goes straight into
  // the multiplexer. What the multiplexer sends the browser is only queued with take, and pump is
  // posted to io_, so the browser answers on a later turn rather than inside the multiplexer's own
  // send.
  void start(Endpoint::Admit admit, EndpointLimits limits = {}) {
    browser_.to_multiplexer = [this](std::string message) { multiplexer_->from_browser(message); };
    multiplexer_ = std::make_unique<Multiplexer>([this](std::string message, ClientId) {
      browser_.take(std::move(message));
      asio::post(io_, [this] { browser_.pump(); });
    });
    // The endpoint holds the multiplexer by reference, so it is built after it. listen(0) takes a
    // free port from the system, and port_ keeps it for every client helper.
    endpoint_ = std::make_unique<Endpoint>(io_, *multiplexer_, std::move(admit), limits);
    ASSERT_TRUE(endpoint_->listen(0));
    port_ = endpoint_->port();
    // Discovery and serve happen before io_ runs, so the browser's answers are only pumped once
    // thread_ starts. The object given to serve is the version data and browser id "BROWSER-ID"
    // that later tests expect to see in the JSON and URLs.
    multiplexer_->discover_targets();
    endpoint_->serve({{{"product", "Chrome/1.2.3"},
                       {"protocolVersion", "1.3"},
                       {"revision", "@9f3b"},
                       {"userAgent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/1.2.3"},
                       {"jsVersion", "9.9"}},
                      "BROWSER-ID"});
    // The work guard keeps run() from returning while the endpoint is idle, so only the io_.stop()
    // posted by TearDown ends this thread.
    thread_ = std::thread([this] { io_.run(); });
  }

  void TearDown() override {
    // Stopped, once the handlers of what the close cancelled have run, rather than run dry: the
    // WebSocket keep-alive timers of closed clients may still be pending.
    asio::post(io_, [this] {
      endpoint_->close();
      asio::post(io_, [this] { io_.stop(); });
    });
    // Join returns once run() has seen the stop, so no handler can still touch the fixture's
    // members while they are destroyed.
    thread_.join();
  }

  // Runs `work` on the endpoint's thread and waits for it.
  template <class Work>
  auto on_io(Work work) {
    // The test thread blocks on the future until work has run on the endpoint's thread, so
    // capturing by reference is sound. The promise's type comes from work(), so work must return a
    // value; callers with nothing to return give back 0.
    std::promise<decltype(work())> done;
    asio::post(io_, [&] { done.set_value(work()); });
    return done.get_future().get();
  }

  // Each call uses its own io_context and blocking stream, and sends HTTP/1.1 (the 11). An empty
  // host leaves the Host header out entirely.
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

  // A request written as it stands, for headers a client library would not send.
  http::response<http::string_body> raw_request(const std::string& text) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port_));
    // The text is sent as it stands, so it must carry its own blank line ending the headers; the
    // response is read as ordinary HTTP.
    asio::write(socket, asio::buffer(text));
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    return response;
  }

  // Performs a full WebSocket handshake and throws beast::system_error when the endpoint refuses
  // it, which the refusal tests expect. An Origin header is only added when one is given.
  std::unique_ptr<websocket::stream<tcp::socket>> socket(asio::io_context& io, const std::string& path,
                                                         const std::string& origin = {}) {
    auto ws = std::make_unique<websocket::stream<tcp::socket>>(io);
    ws->next_layer().connect(tcp::endpoint(asio::ip::address_v4::loopback(), port_));
    if (!origin.empty())
      ws->set_option(websocket::stream_base::decorator(
          [origin](websocket::request_type& request) { request.set(http::field::origin, origin); }));
    // The handshake's Host is always the endpoint's own address, so only the path and Origin vary
    // between cases.
    ws->handshake("127.0.0.1:" + std::to_string(port_), path);
    return ws;
  }

  // Writes one message, then reads until a message with an "id" arrives. Messages without one are
  // events and are skipped. There is no timeout: if no reply ever comes, the read blocks.
  static Json exchange(websocket::stream<tcp::socket>& ws, const Json& message) {
    ws.write(asio::buffer(message.dump()));
    for (;;) {
      beast::flat_buffer buffer;
      ws.read(buffer);
      Json answer = Json::parse(beast::buffers_to_string(buffer.data()));
      if (answer.contains("id")) return answer;
    }
  }

  // Default admission policy. It takes one int and decides whether a connection is let in;
  // RefusingEndpointTest replaces it.
  Endpoint::Admit admit_ = platform::peer_is_same_user;
  EndpointLimits limits_;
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
    EXPECT_EQ(response["Content-Security-Policy"], "frame-ancestors 'none'");
    EXPECT_EQ(Json::parse(response.body()),
              (Json{{"Browser", "Chrome/1.2.3"},
                    {"File-Path-Style", "posix"},
                    {"Protocol-Version", "1.3"},
                    {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/1.2.3"},
                    {"V8-Version", "9.9"},
                    // Selenium's chromedriver reads the engine's version and the revision from this.
                    {"WebKit-Version", "537.36 (@9f3b)"},
                    {"webSocketDebuggerUrl", "ws://" + host + "/devtools/browser/BROWSER-ID"}}));
  }
  // A second host name shows the listed URLs follow the request's Host header rather than a fixed
  // address.
  std::string local = "localhost:" + std::to_string(port_);
  for (const char* target : {"/json", "/json/list", "/json/list/"}) {
    Json list = Json::parse(request(http::verb::get, target, local).body());
    // The browser's own interface pages are not listed.
    ASSERT_EQ(list.size(), 1u) << target;
    // The frontend URL puts the revision @9f3b into its path, and gives the ws= address without a
    // scheme.
    EXPECT_EQ(list[0], (Json{{"description", ""},
                             {"devtoolsFrontendUrl", "https://chrome-devtools-frontend.appspot.com/serve_rev/@9f3b/"
                                                     "inspector.html?ws=" + local + "/devtools/page/PAGE-1"},
                             {"id", "PAGE-1"},
                             {"title", "t"},
                             {"type", "page"},
                             {"url", "http://a/"},
                             {"webSocketDebuggerUrl", "ws://" + local + "/devtools/page/PAGE-1"}}));
  }
}

// at yields a domain's index, or the list's size when the domain is absent. The ASSERT_LT on
// Runtime makes sure the order checks compare real positions rather than two misses.
TEST_F(EndpointTest, ServesTheBrowsersProtocolDescription) {
  for (const char* target : {"/json/protocol", "/json/protocol/"}) {
    auto response = request(http::verb::get, target);
    ASSERT_EQ(response.result(), http::status::ok) << target;
    EXPECT_EQ(response[http::field::content_type], "application/json; charset=UTF-8");
    Json protocol = Json::parse(response.body());
    EXPECT_EQ(protocol["version"], (Json{{"major", "1"}, {"minor", "3"}}));
    // The browser's domains, then the JavaScript engine's, as the browser lists them.
    std::vector<std::string> domains;
    for (const Json& domain : protocol["domains"]) domains.push_back(domain["domain"]);
    auto at = [&](const char* name) { return std::find(domains.begin(), domains.end(), name) - domains.begin(); };
    ASSERT_LT(at("Runtime"), static_cast<long>(domains.size()));
    EXPECT_LT(at("Target"), at("Runtime"));
    EXPECT_LT(at("Page"), at("Debugger"));
    EXPECT_EQ(domains.front(), "Accessibility");
    EXPECT_EQ(domains.back(), "Schema");
  }
}

// GET on /json/new is refused with 405 and that exact text; only PUT creates. The query a%20b is
// percent-decoded into "a b" before it reaches Target.createTarget.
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
  // activate and close accept the id just created. An unknown id, NOPE, and UI are both answered
  // 404. An unknown command reports only its name, without the rest of the path or the query. The
  // root path gets 404 with an empty body.
  const Case cases[] = {
      {"/json/activate/" + id, http::status::ok, "Target activated"},
      {"/json/close/" + id, http::status::ok, "Target is closing"},
      {"/json/activate/NOPE", http::status::not_found, "No such target id: NOPE"},
      {"/json/close/UI", http::status::not_found, "No such target id: UI"},
      {"/json/nope/x?y", http::status::not_found, "Unknown command: nope"},
      {"/", http::status::not_found, ""},
  };
  for (const Case& each : cases) {
    auto response = request(http::verb::get, each.target);
    EXPECT_EQ(response.result(), each.status) << each.target;
    EXPECT_EQ(response.body(), each.body) << each.target;
  }
  // Closing by id reached the browser as Target.closeTarget with that targetId.
  EXPECT_EQ(browser_.last("Target.closeTarget")["params"], (Json{{"targetId", id}}));
}

// Refused hosts get 500 with a fixed message. These are: another name, user info before or around
// the host, a non-numeric port, and an unclosed IPv6 bracket. Accepted are: bracketed ::1 with a
// port, localhost in any case, a bare address, and an empty port after the colon.
TEST_F(EndpointTest, RefusesHostNamesAndOversizedRequests) {
  // A web page whose name was pointed at this machine must get nothing, nor a header whose host is
  // hidden behind user info.
  struct Case {
    std::string host;
    bool served;
  };
  const Case cases[] = {
      {"evil.example:9333", false}, {"localhost:1@evil.com", false}, {"user@127.0.0.1", false},
      {"127.0.0.1:abc", false},     {"[::1", false},                 {"[::1]:9333", true},
      {"LOCALHOST:9333", true},     {"127.0.0.1", true},             {"127.0.0.1:", true},
  };
  for (const Case& each : cases) {
    auto response = request(http::verb::get, "/json/version", each.host);
    EXPECT_EQ(response.result(), each.served ? http::status::ok : http::status::internal_server_error) << each.host;
    if (!each.served) {
      EXPECT_EQ(response.body(), "Host header is specified and is not an IP address or localhost.");
    }
  }
  // Two Host headers are refused even when both are fine.
  for (const char* second : {"evil.example", "127.0.0.1"}) {
    // Both Host headers are written by hand into one request; the second is refused even when it
    // repeats 127.0.0.1.
    auto twice = raw_request("GET /json/version HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: " + std::string(second) +
                             "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(twice.result(), http::status::internal_server_error) << second;
  }

  // A 64 KiB query makes the request line larger than the endpoint accepts, and the answer is 431
  // rather than a dropped connection.
  auto huge = request(http::verb::get, "/json/version?" + std::string(64 * 1024, 'x'));
  EXPECT_EQ(huge.result(), http::status::request_header_fields_too_large);
}

// The browser path and the page path each get their own session. The fake browser sees
// BROWSER-SESSION-1 for the first and PAGE-SESSION-2 for the second.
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
  // One client leaves with a WebSocket close frame, the other by dropping the TCP connection. Both
  // must be noticed. The loop polls for at most 500 × 10 ms, five seconds.
  browser->close(websocket::close_code::normal);
  page->next_layer().close();
  // Both leave the multiplexer; the browser hears their sessions detached.
  for (int tries = 0; tries < 500 && on_io([this] { return multiplexer_->client_count(); }) > 0; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(on_io([this] { return multiplexer_->client_count(); }), 0u);
  EXPECT_EQ(on_io([this] { return browser_.count("Target.detachFromTarget"); }), 2);
}

// Every case must fail its handshake. These are: unknown browser or page ids, UI, and a path
// outside /devtools. Refused origins are: another site, "null", https, the wrong port, no port,
// and a port followed by more host name. No client may reach the multiplexer.
TEST_F(EndpointTest, RefusesWebSocketsOfUnknownTargetsAndOfWebPages) {
  asio::io_context io;
  std::string port = std::to_string(port_);
  struct Case {
    std::string path;
    std::string origin;
  };
  const Case cases[] = {
      {"/devtools/browser/OTHER", ""},
      {"/devtools/page/NOPE", ""},
      {"/devtools/page/UI", ""},
      {"/json/activate/PAGE-1", ""},
      {"/devtools/browser/BROWSER-ID", "http://evil.example"},
      {"/devtools/browser/BROWSER-ID", "null"},
      {"/devtools/browser/BROWSER-ID", "https://127.0.0.1:" + port},
      {"/devtools/browser/BROWSER-ID", "http://127.0.0.1:" + std::to_string(port_ + 1)},
      {"/devtools/browser/BROWSER-ID", "http://127.0.0.1"},
      {"/devtools/browser/BROWSER-ID", "http://127.0.0.1:" + port + ".evil.example"},
  };
  for (const Case& each : cases) {
    EXPECT_THROW(socket(io, each.path, each.origin), beast::system_error) << each.path << " " << each.origin;
  }
  EXPECT_EQ(on_io([this] { return multiplexer_->client_count(); }), 0u);
}

// Only the endpoint's own origin is admitted: http, its exact port, and localhost compared without
// case.
TEST_F(EndpointTest, AdmitsTheEndpointsOwnOrigin) {
  // Python's websocket-client sends the address it was given as its Origin.
  asio::io_context io;
  std::string port = std::to_string(port_);
  for (const std::string& origin : {"http://127.0.0.1:" + port, "http://localhost:" + port, "http://LocalHost:" + port}) {
    auto ws = socket(io, "/devtools/browser/BROWSER-ID", origin);
    Json answer = exchange(*ws, {{"id", 1}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "o"}}}});
    EXPECT_EQ(answer["result"]["result"]["value"], "o") << origin;
  }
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
    // asked_ is atomic because the policy runs on the endpoint's thread while the test reads the
    // count.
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
  // One connection asks the policy exactly once. The browser was never asked to attach, so nothing
  // past admission ran.
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(on_io([this] { return browser_.count("Target.attachToBrowserTarget"); }), 0);
}

TEST_F(EndpointTest, ClosesAnotherUsersConnectionBeforeReadingIt) {
  // Only root can change its user, so the connection is made from a forked child that drops to
  // another account while the parent keeps serving.
  if (geteuid() != 0) GTEST_SKIP() << "making a connection as another user needs root";
  pid_t child = fork();
  if (child == 0) {
    // nobody: an account with no business here.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    expect_closed_unread(port_);
    // The child's failures are not seen by the parent's test framework, so they travel back as the
    // exit status. _exit skips the child's exit handlers.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(on_io([this] { return browser_.count("Target.attachToBrowserTarget"); }), 0);
}

// Both clients attach to the browser target. The first, stuck, receives the flood; the second,
// reader, keeps asking and must be answered each round.
TEST_F(EndpointTest, DropsAClientThatStopsReadingWithoutHoldingTheOthers) {
  asio::io_context io;
  auto stuck = socket(io, "/devtools/browser/BROWSER-ID");
  auto reader = socket(io, "/devtools/browser/BROWSER-ID");
  exchange(*stuck, {{"id", 1}, {"method", "Browser.getVersion"}});
  // The stuck client's socket buffers are small, so what the browser sends it piles up in its queue.
  int small = 4096;
  // The one exchange before this attached stuck, so its session is BROWSER-SESSION-1, the one
  // every chunk below is sent to.
  setsockopt(stuck->next_layer().native_handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::string chunk(1 << 20, 'x');
  // 48 chunks of 1 MiB each, 48 MiB in all, go to a client whose receive buffer was set to 4096
  // bytes.
  for (int sent = 0; sent < 48; ++sent) {
    on_io([&] {
      browser_.send({{"method", "Runtime.consoleAPICalled"}, {"sessionId", "BROWSER-SESSION-1"}, {"params", {{"text", chunk}}}});
      return 0;
    });
    // The other client is answered all along.
    Json answer = exchange(*reader, {{"id", sent}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "ok"}}}});
    ASSERT_EQ(answer["result"]["result"]["value"], "ok");
  }
  // Waits up to five seconds for the endpoint to drop stuck, leaving reader as the only client;
  // reader must still get answers afterwards.
  for (int tries = 0; tries < 500 && on_io([this] { return multiplexer_->client_count(); }) > 1; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(on_io([this] { return multiplexer_->client_count(); }), 1u) << "the stuck client was disconnected";
  EXPECT_EQ(exchange(*reader, {{"id", 99}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "still"}}}})["id"], 99);
}

// Upgrade requests beyond the cap are answered 503; one that goes makes room for the next.
class CappedEndpointTest : public EndpointTest {
 protected:
  void SetUp() override {
    limits_.sockets = 3;
    EndpointTest::SetUp();
  }
  int upgrade_status() {
    auto response = raw_request("GET /devtools/browser/BROWSER-ID HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    return static_cast<int>(response.result_int());
  }
};

TEST_F(CappedEndpointTest, RefusesWebSocketsPastTheCapUntilOneGoes) {
  asio::io_context io;
  std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> open;
  for (int i = 0; i < 3; ++i) open.push_back(socket(io, "/devtools/browser/BROWSER-ID"));
  EXPECT_EQ(upgrade_status(), 503);
  // Plain HTTP is not counted.
  EXPECT_EQ(request(http::verb::get, "/json/version").result(), http::status::ok);
  open.front()->close(websocket::close_code::normal);
  open.erase(open.begin());
  // Waits until the multiplexer has let go of the closed client, two left, before asking again, so
  // the freed place is really free.
  for (int tries = 0; tries < 500 && on_io([this] { return multiplexer_->client_count(); }) > 2; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(upgrade_status(), 101);
}

class IdleEndpointTest : public EndpointTest {
 protected:
  // A one-second idle bound, so an unanswered ping closes the socket within the test's time.
  void SetUp() override {
    limits_.socket_idle = std::chrono::seconds(1);
    EndpointTest::SetUp();
  }
};

// Reading the socket beneath the WebSocket stream answers no ping. The 60-second receive timeout
// bounds each read; a timed-out read ends the loop with an error other than EOF or reset, failing
// the expectation instead of hanging.
TEST_F(IdleEndpointTest, ClosesAWebSocketThatAnswersNoPing) {
  asio::io_context io;
  auto silent = socket(io, "/devtools/browser/BROWSER-ID");
  // Raw reads, which answer nothing: the ping comes, then the end.
  timeval bound{60, 0};
  setsockopt(silent->next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  boost::system::error_code error;
  char bytes[256];
  while (!error) silent->next_layer().read_some(asio::buffer(bytes), error);
  EXPECT_TRUE(error == asio::error::eof || error == asio::error::connection_reset) << error.message();
  for (int tries = 0; tries < 500 && on_io([this] { return multiplexer_->client_count(); }) > 0; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(on_io([this] { return multiplexer_->client_count(); }), 0u);
}

// Standard error into a pipe, so a test can wait for a log line.
class StderrPipe {
 public:
  // stderr is flushed before the redirect so anything still buffered goes to the real stderr. The
  // original descriptor is kept in saved_ and restored by the destructor.
  StderrPipe() {
    if (pipe(ends_) != 0) ADD_FAILURE() << "pipe";
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    dup2(ends_[1], STDERR_FILENO);
  }
  ~StderrPipe() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    close(ends_[0]);
    close(ends_[1]);
  }
  // What was written until `text` came, or until a generous bound passed without it.
  std::string wait_for(std::string_view text) {
    // seen_ keeps growing across calls. Each read waits up to 60 seconds. When the text never
    // comes, the loop stops and returns what was seen, so the caller's check fails with the log
    // attached.
    while (seen_.find(text) == std::string::npos) {
      pollfd ready{ends_[0], POLLIN, 0};
      if (poll(&ready, 1, 60'000) <= 0) break;
      char bytes[4096];
      ssize_t got = read(ends_[0], bytes, sizeof bytes);
      if (got <= 0) break;
      seen_.append(bytes, static_cast<std::size_t>(got));
    }
    return seen_;
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_ = -1;
  std::string seen_;
};

// Takes every descriptor this process could still open but `left`, until `give_back`.
class DescriptorFiller {
 public:
  // The soft limit is lowered to 64 above the highest descriptor open now: if 20 is the highest,
  // the limit becomes 84, so filling needs only a few dozen dups. Then F_DUPFD takes the lowest
  // free numbers until none are left, and the last `left` taken are closed again. Exactly `left`
  // descriptors can then be opened.
  explicit DescriptorFiller(int left) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, static_cast<rlim_t>(highest) + 64);
    setrlimit(RLIMIT_NOFILE, &lowered);
    int base = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (base >= 0) taken_.push_back(base);
    for (int fd; base >= 0 && (fd = fcntl(base, F_DUPFD_CLOEXEC, 0)) >= 0;) taken_.push_back(fd);
    for (int i = 0; i < left && !taken_.empty(); ++i) {
      close(taken_.back());
      taken_.pop_back();
    }
  }
  ~DescriptorFiller() { give_back(); }
  // taken_ is cleared, so the destructor's second call closes nothing again; it only restores the
  // saved limit once more.
  void give_back() {
    for (int fd : taken_) close(fd);
    taken_.clear();
    setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

// Descriptors the process has open now.
std::size_t open_descriptors() {
  // The directory iterator's own descriptor is counted too, but it is counted alike in every call,
  // so comparisons between calls hold.
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

// Each round fills the process to one or two free descriptors, then connects. The endpoint must
// log that it is out of descriptors. It must not log that the peer "is not of this user": a failed
// look-up must not be taken as another user's connection.
TEST_F(EndpointTest, SaysWhenItIsOutOfDescriptorsAndServesOnceItHasThem) {
  const char* starved = "o aplicativo está sem descritores de arquivo livres";
  const std::size_t at_rest = open_descriptors();
  // One left: the client's socket takes it, so the accept fails and waits. Two: the accept has
  // one, the look-up that admits the peer none, and that connection is closed.
  for (int left : {1, 2}) {
    // The endpoint may still be closing its end of the last round's connection: a descriptor it
    // frees after the filler counted would leave one more than the round means to.
    for (int tries = 0; tries < 200 && open_descriptors() > at_rest; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    StderrPipe log;
    asio::io_context io;
    tcp::socket client(io);
    DescriptorFiller filler(left);
    client.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port_));
    // Closed after its answer, so the endpoint's end of it is gone before the next round counts.
    asio::write(client, asio::buffer(std::string("GET /json/version HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")));
    // The log line is awaited before the descriptors are given back, so the shortage is seen while
    // it lasts. For left == 1 the waiting accept then succeeds and answers 200. For left == 2 the
    // connection was closed unanswered.
    std::string said = log.wait_for(starved);
    filler.give_back();
    EXPECT_NE(said.find(starved), std::string::npos) << left << ": " << said;
    EXPECT_EQ(said.find("não é deste usuário"), std::string::npos) << left << ": " << said;
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    boost::system::error_code error;
    http::read(client, buffer, response, error);
    if (left == 1) {
      EXPECT_EQ(response.result(), http::status::ok) << error.message();
      http::read(client, buffer, response, error);
    }
    EXPECT_TRUE(error == http::error::end_of_stream || error == asio::error::connection_reset) << error.message();
  }
  // After both rounds the endpoint still serves an ordinary request, so running short left nothing
  // stuck.
  EXPECT_EQ(request(http::verb::get, "/json/version").result(), http::status::ok);
}

}  // namespace
}  // namespace nalvo::devtools
