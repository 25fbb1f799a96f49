// The multiplexer and endpoint in front of Debian's chromium, headless: two clients at once, each
// with its own sessions and ids, a held popup, contexts disposed with their client, a Browser.close
// that ends only its client, pages of a client's own context that draw and take input, and the
// JSON answers beside those of the browser's own endpoint.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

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

// The JSON answer to a GET of `target` on 127.0.0.1:`port`.
Json get_json(std::uint16_t port, const std::string& target) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  http::request<http::empty_body> request(http::verb::get, target, 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  http::write(stream, request);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64u << 20);
  http::read(stream, buffer, parser);
  return Json::parse(parser.get().body());
}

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
    std::string url = get_json(port_, "/json/version")["webSocketDebuggerUrl"];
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

// The same chromium with its own endpoint on a TCP port, for comparing answers field by field.
class OwnEndpoint {
 public:
  OwnEndpoint(std::filesystem::path folder, std::vector<std::string> arguments)
      : folder_(std::move(folder)), port_(free_port()) {
    arguments.insert(arguments.begin(), chromium);
    arguments.push_back("--remote-debugging-port=" + std::to_string(port_));
    arguments.push_back("--user-data-dir=" + folder_.string());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      execv(chromium, argv.data());
      _exit(127);
    }
  }
  ~OwnEndpoint() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // Waits for the endpoint to answer; false when it never did.
  bool ready() const {
    for (int tries = 0; tries < 600; ++tries) {
      try {
        get_json(port_, "/json/version");
        return true;
      } catch (const std::exception&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    return false;
  }
  std::uint16_t port() const { return port_; }

 private:
  std::filesystem::path folder_;
  std::uint16_t port_;
  pid_t pid_ = -1;
};

// The names a client finds in a protocol description: each domain's commands, events and types.
std::vector<std::string> protocol_names(const Json& protocol) {
  std::vector<std::string> names;
  for (const Json& domain : protocol["domains"]) {
    std::string name = domain["domain"];
    names.push_back(name);
    for (const char* kind : {"commands", "events"})
      for (const Json& item : domain.value(kind, Json::array())) names.push_back(name + "." + item["name"].get<std::string>());
    for (const Json& type : domain.value("types", Json::array())) names.push_back(name + "." + type["id"].get<std::string>());
  }
  return names;
}

TEST_F(ChromiumTest, AnswersTheJsonAsTheBrowsersOwnEndpointDoes) {
  std::vector<std::string> arguments = {"--headless=new", "--no-first-run", "--disable-background-networking", "about:blank"};
  if (geteuid() == 0) arguments.push_back("--no-sandbox");
  OwnEndpoint own(folder_.string() + "-own", arguments);
  ASSERT_TRUE(own.ready());

  Json ours = get_json(port_, "/json/version"), theirs = get_json(own.port(), "/json/version");
  std::vector<std::string> keys, their_keys;
  for (const auto& [key, value] : ours.items()) keys.push_back(key);
  for (const auto& [key, value] : theirs.items()) their_keys.push_back(key);
  EXPECT_EQ(keys, their_keys);
  for (const auto& [key, value] : theirs.items()) {
    if (key == "webSocketDebuggerUrl") continue;  // another port and browser id
    EXPECT_EQ(ours[key], value) << key;
  }

  auto page_of = [](const Json& list) {
    for (const Json& entry : list)
      if (entry["type"] == "page") return entry;
    return Json();
  };
  Json our_page = page_of(get_json(port_, "/json/list")), their_page = page_of(get_json(own.port(), "/json/list"));
  ASSERT_TRUE(our_page.is_object() && their_page.is_object());
  keys.clear(), their_keys.clear();
  for (const auto& [key, value] : our_page.items()) keys.push_back(key);
  for (const auto& [key, value] : their_page.items()) their_keys.push_back(key);
  EXPECT_EQ(keys, their_keys);
  auto with_port = [](const Json& page, std::uint16_t port) {
    std::string url = page["devtoolsFrontendUrl"];
    std::string address = "127.0.0.1:" + std::to_string(port) + "/devtools/page/" + page["id"].get<std::string>();
    std::size_t at = url.find(address);
    return at == std::string::npos ? url : url.replace(at, address.size(), "<page>");
  };
  EXPECT_EQ(with_port(our_page, port_), with_port(their_page, own.port()));

  // The description the protocol package gives for this revision names all the browser names.
  Json our_protocol = get_json(port_, "/json/protocol"), their_protocol = get_json(own.port(), "/json/protocol");
  EXPECT_EQ(our_protocol["version"], their_protocol["version"]);
  EXPECT_EQ(protocol_names(our_protocol), protocol_names(their_protocol));
}

}  // namespace
}  // namespace nalvo::devtools
