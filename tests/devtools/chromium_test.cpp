// The multiplexer and endpoint in front of Debian's chromium, headless: two clients at once, each
// with its own sessions and ids, a held popup, contexts disposed with their client, a Browser.close
// that ends only its client, and pages of a client's own context that draw and take input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>

#include "devtools/devtools_host.hpp"
#include "platform/socket_peer.hpp"

namespace nalvo::devtools {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr const char* chromium = "/usr/bin/chromium";

std::uint16_t free_port() {
  asio::io_context io;
  tcp::acceptor probe(io, {asio::ip::address_v4::loopback(), 0});
  return probe.local_endpoint().port();
}

// A WebSocket client that reads on demand and keeps the events it passes.
class Client {
 public:
  Client(std::uint16_t port, const std::string& path) : ws_(io_) {
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
    ws_.handshake("127.0.0.1:" + std::to_string(port), path);
  }
  // Sends a command without waiting for its answer; its id.
  int send(const std::string& method, Json params = Json::object(), const std::string& session = {}) {
    Json message = {{"id", ++last_id_}, {"method", method}, {"params", std::move(params)}};
    if (!session.empty()) message["sessionId"] = session;
    ws_.write(asio::buffer(message.dump()));
    return last_id_;
  }
  Json call(const std::string& method, Json params = Json::object(), const std::string& session = {}) {
    send(method, std::move(params), session);
    for (;;) {
      Json answer = read();
      if (answer.contains("id") && answer["id"] == last_id_) return answer;
    }
  }
  // The next event `method`, seen already or yet to come.
  Json event(const std::string& method) {
    for (;;) {
      for (auto it = events_.begin(); it != events_.end(); ++it)
        if ((*it)["method"] == method) {
          Json found = *it;
          events_.erase(it);
          return found;
        }
      read();
    }
  }
  void close() { ws_.close(websocket::close_code::normal); }
  // Reads until the other side ends the connection; false when a message comes instead.
  bool ends() {
    try {
      read();
      return false;
    } catch (const boost::system::system_error&) {
      return true;
    }
  }

 private:
  Json read() {
    beast::flat_buffer buffer;
    // A generous bound, so a fault fails the test instead of hanging it.
    beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(30));
    ws_.read(buffer);
    Json message = Json::parse(beast::buffers_to_string(buffer.data()));
    if (!message.contains("id")) events_.push_back(message);
    return message;
  }
  asio::io_context io_;
  websocket::stream<beast::tcp_stream> ws_;
  int last_id_ = 0;
  std::deque<Json> events_;
};

class ChromiumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(chromium, X_OK) != 0) GTEST_SKIP() << "needs Debian's chromium";
    folder_ = std::filesystem::temp_directory_path() / ("nalvo-chromium-test-" + std::to_string(getpid()));
    std::vector<std::string> arguments = {"--headless=new", "--remote-debugging-pipe", "--user-data-dir=" + folder_.string(),
                                          "--no-first-run", "--disable-background-networking", "about:blank"};
    if (geteuid() == 0) arguments.push_back("--no-sandbox");
    port_ = free_port();
    host_ = std::make_unique<DevToolsHost>([this](std::function<void()> work) { post(std::move(work)); });
    host_->start({chromium, arguments, port_, platform::peer_is_same_user},
                [this](Result<std::uint32_t> pid) { started_ = pid ? 1 : -1; },
                [this](const std::string& how) { ended_ = how; });
    ASSERT_TRUE(wait([&] { return started_ != 0; }));
    ASSERT_EQ(started_, 1);
  }
  // The browser has ended, and let go of its profile, before the profile goes; its helper
  // processes may still be writing their last files, hence no throwing on a file gone meanwhile.
  void TearDown() override {
    host_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The host's callbacks run here, on its thread, under the test's lock.
  void post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    work();
    changed_.notify_all();
  }
  bool wait(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), done);
  }

  std::string browser_path() {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port_));
    http::request<http::empty_body> request(http::verb::get, "/json/version", 11);
    request.set(http::field::host, "127.0.0.1");
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    std::string url = Json::parse(response.body())["webSocketDebuggerUrl"];
    return url.substr(url.find("/devtools/"));
  }

  std::filesystem::path folder_;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  int started_ = 0;
  std::optional<std::string> ended_;
  std::unique_ptr<DevToolsHost> host_;
};

// A site on loopback whose every page runs a script that sets its title, for as long as the test runs.
class TitleSite {
 public:
  TitleSite() : acceptor_(io_, {asio::ip::address_v4::loopback(), 0}) {
    thread_ = std::thread([this] {
      for (;;) {
        tcp::socket socket(io_);
        boost::system::error_code error;
        acceptor_.accept(socket, error);
        if (error || stopping_) return;
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        http::read(socket, buffer, request, error);
        http::response<http::string_body> response(http::status::ok, 11);
        response.set(http::field::content_type, "text/html");
        response.body() = "<script>document.title = 'ran'</script>";
        response.keep_alive(false);
        response.prepare_payload();
        http::write(socket, response, error);
      }
    });
  }
  ~TitleSite() {
    // A blocked accept wakes for a connection, not for a close from another thread.
    stopping_ = true;
    asio::io_context io;
    tcp::socket wake(io);
    boost::system::error_code ignored;
    wake.connect(acceptor_.local_endpoint(), ignored);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/"; }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// The browser contexts `client` sees, once those going away have gone (or after a generous while).
Json contexts_once_gone(Client& client) {
  Json contexts;
  for (int tries = 0; tries < 100; ++tries) {
    contexts = client.call("Target.getBrowserContexts")["result"]["browserContextIds"];
    if (contexts.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return contexts;
}

Json auto_attach(bool wait) {
  return {{"autoAttach", true}, {"waitForDebuggerOnStart", wait}, {"flatten", true}, {"filter", Json::array({{{"type", "page"}}})}};
}

TEST_F(ChromiumTest, TwoClientsEachHaveTheirOwnSessionsIdsAndContexts) {
  Client a(port_, browser_path()), b(port_, browser_path());
  EXPECT_TRUE(a.call("Target.setAutoAttach", auto_attach(false)).contains("result"));
  EXPECT_TRUE(b.call("Target.setAutoAttach", auto_attach(false)).contains("result"));
  Json seen_a = a.event("Target.attachedToTarget")["params"];
  Json seen_b = b.event("Target.attachedToTarget")["params"];
  EXPECT_EQ(seen_a["targetInfo"]["url"], "about:blank");
  EXPECT_EQ(seen_a["targetInfo"]["targetId"], seen_b["targetInfo"]["targetId"]);
  EXPECT_NE(seen_a["sessionId"], seen_b["sessionId"]);
  Json evaluated = a.call("Runtime.evaluate", {{"expression", "6*7"}}, seen_a["sessionId"]);
  EXPECT_EQ(evaluated["result"]["result"]["value"], 42) << evaluated.dump();
  Json foreign = a.call("Runtime.evaluate", {{"expression", "1"}}, seen_b["sessionId"]);
  EXPECT_EQ(foreign["error"]["message"], "Session with given id not found.");

  // A context the first client made goes with it; the other client sees it go.
  std::string context = a.call("Target.createBrowserContext")["result"]["browserContextId"];
  a.call("Target.createTarget", {{"url", "about:blank"}, {"browserContextId", context}});
  EXPECT_EQ(b.call("Target.getBrowserContexts")["result"]["browserContextIds"], Json::array({context}));
  a.close();
  EXPECT_EQ(contexts_once_gone(b), Json::array());
}

TEST_F(ChromiumTest, APopupWaitsForEveryClientThatHoldsNewTargets) {
  Client a(port_, browser_path()), b(port_, browser_path());
  a.call("Target.setAutoAttach", auto_attach(true));
  std::string opener = a.event("Target.attachedToTarget")["params"]["sessionId"];
  b.call("Target.setAutoAttach", auto_attach(true));
  b.event("Target.attachedToTarget");
  // The popup starts in its opener's renderer, which waits with it: the answer comes after the resume.
  TitleSite site;
  a.send("Runtime.evaluate", {{"expression", "window.open('" + site.url() + "', '_blank', 'popup'); 1"}, {"userGesture", true}}, opener);
  Json held_a = a.event("Target.attachedToTarget")["params"];
  Json held_b = b.event("Target.attachedToTarget")["params"];
  ASSERT_EQ(held_a["waitingForDebugger"], true);
  ASSERT_EQ(held_b["waitingForDebugger"], true);
  std::string target = held_a["targetInfo"]["targetId"];
  auto title = [&] { return b.call("Target.getTargetInfo", {{"targetId", target}})["result"]["targetInfo"]["title"]; };

  // Its answer comes once the browser has the resume, after the second client's.
  a.send("Runtime.runIfWaitingForDebugger", Json::object(), held_a["sessionId"]);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_NE(title(), "ran") << "still held for the second client";
  b.call("Runtime.runIfWaitingForDebugger", Json::object(), held_b["sessionId"]);
  Json now;
  for (int tries = 0; tries < 100 && (now = title()) != "ran"; ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(now, "ran");
}

TEST_F(ChromiumTest, ABrowserCloseEndsOnlyItsClientAndTheOverlaysPageStays) {
  Client a(port_, browser_path()), b(port_, browser_path());
  b.call("Target.setAutoAttach", auto_attach(false));
  std::string overlay = b.event("Target.attachedToTarget")["params"]["targetInfo"]["targetId"];
  EXPECT_EQ(a.call("Target.closeTarget", {{"targetId", overlay}})["error"]["message"],
            "a página do navegador do Nalvo é do usuário: nenhum cliente a fecha");

  // A page of the client's own context draws and takes input in its window out of sight.
  std::string context = a.call("Target.createBrowserContext")["result"]["browserContextId"];
  Json created = a.call("Target.createTarget", {{"url", "about:blank"}, {"browserContextId", context}});
  ASSERT_TRUE(created.contains("result")) << created.dump();
  std::string session = a.call("Target.attachToTarget", {{"targetId", created["result"]["targetId"]}, {"flatten", true}})["result"]["sessionId"];
  a.call("Runtime.evaluate", {{"expression", "document.body.innerHTML = '<button style=\"position:fixed;left:0;top:0;width:100px;height:100px\" onclick=\"document.title=1\">b</button>'"}}, session);
  Json shot = a.call("Page.captureScreenshot", Json::object(), session);
  EXPECT_GT(shot["result"]["data"].get<std::string>().size(), 100u) << shot.dump().substr(0, 200);
  for (const char* type : {"mousePressed", "mouseReleased"})
    a.call("Input.dispatchMouseEvent", {{"type", type}, {"x", 50}, {"y", 50}, {"button", "left"}, {"clickCount", 1}}, session);
  EXPECT_EQ(a.call("Runtime.evaluate", {{"expression", "document.title"}}, session)["result"]["result"]["value"], "1");
  EXPECT_EQ(b.call("Target.disposeBrowserContext", {{"browserContextId", context}})["error"]["message"],
            "este contexto é de outro cliente: só ele o descarta");

  // Its Browser.close is answered as the browser's own, then its connection ends and its context goes.
  Json closed = a.call("Browser.close");
  EXPECT_EQ(closed["result"], Json::object()) << closed.dump();
  EXPECT_TRUE(a.ends());
  EXPECT_EQ(contexts_once_gone(b), Json::array());
  EXPECT_EQ(b.call("Target.getTargetInfo", {{"targetId", overlay}})["result"]["targetInfo"]["type"], "page");
  std::lock_guard lock(mutex_);
  EXPECT_FALSE(ended_.has_value()) << "the browser runs on";
}

}  // namespace
}  // namespace nalvo::devtools
