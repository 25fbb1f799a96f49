// The multiplexer between one fake browser and several clients: ids, sessions, holds and clean-up.
#include "devtools/multiplexer.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "devtools/fake_browser.hpp"

namespace nalvo::devtools {
namespace {

struct RecordingSink : ClientSink {
  std::vector<Json> messages;
  bool closed = false;
  void deliver(std::string message) override { messages.push_back(Json::parse(message)); }
  void close() override { closed = true; }
  // The messages with `method`, or the replies (no method) when `method` is empty.
  std::vector<Json> with(const std::string& method) const {
    std::vector<Json> found;
    for (const Json& message : messages)
      if (message.value("method", std::string()) == method) found.push_back(message);
    return found;
  }
  Json reply(int id) const {
    for (const Json& message : messages)
      if (message.contains("id") && message["id"] == id) return message;
    return nullptr;
  }
};

class MultiplexerTest : public ::testing::Test {
 protected:
  MultiplexerTest() {
    browser_.to_multiplexer = [this](std::string message) { multiplexer_.from_browser(message); };
  }

  ClientId browser_client(std::shared_ptr<RecordingSink>& sink) {
    sink = std::make_shared<RecordingSink>();
    ClientId id = multiplexer_.connect_browser_client(sink);
    browser_.pump();
    return id;
  }
  void send(ClientId client, const Json& message) {
    multiplexer_.from_client(client, message.dump());
    browser_.pump();
  }

  testing::FakeBrowser browser_;
  Multiplexer multiplexer_{[this](std::string message) { browser_.take(std::move(message)); }};
};

TEST_F(MultiplexerTest, GivesEachClientItsOwnIdsAndBrowserSession) {
  std::shared_ptr<RecordingSink> a, b;
  ClientId first = browser_client(a);
  ClientId second = browser_client(b);
  send(first, {{"id", 1}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "from a"}}}});
  send(second, {{"id", 1}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "from b"}}}});

  // Each went out on its client's own browser session, under an id of the pipe's.
  Json to_browser_a = browser_.received[browser_.received.size() - 2];
  Json to_browser_b = browser_.received.back();
  EXPECT_EQ(to_browser_a["sessionId"], "BROWSER-SESSION-1");
  EXPECT_EQ(to_browser_b["sessionId"], "BROWSER-SESSION-2");
  EXPECT_NE(to_browser_a["id"], to_browser_b["id"]);
  // And came back under the client's own id, without the session it did not name.
  EXPECT_EQ(a->reply(1), (Json{{"id", 1}, {"result", {{"result", {{"type", "string"}, {"value", "from a"}}}}}}));
  EXPECT_EQ(b->reply(1)["result"]["result"]["value"], "from b");
  EXPECT_EQ(a->messages.size(), 1u) << "nothing of the other client's";
}

TEST_F(MultiplexerTest, RoutesEventsByTheirSessionAndAdoptsChildSessions) {
  std::shared_ptr<RecordingSink> a, b;
  browser_client(a);
  ClientId second = browser_client(b);
  // Browser-level events of a client's session reach it without the session; its child sessions'
  // events keep theirs.
  browser_.send({{"method", "Target.attachedToTarget"}, {"sessionId", "BROWSER-SESSION-2"},
                 {"params", {{"sessionId", "CHILD"}, {"targetInfo", {{"targetId", "PAGE-1"}, {"type", "page"}}}, {"waitingForDebugger", false}}}});
  browser_.send({{"method", "Page.loadEventFired"}, {"sessionId", "CHILD"}, {"params", {{"timestamp", 1}}}});
  browser_.send({{"method", "Page.loadEventFired"}, {"sessionId", "SOMEONE-ELSES"}, {"params", Json::object()}});
  ASSERT_EQ(b->with("Target.attachedToTarget").size(), 1u);
  EXPECT_FALSE(b->with("Target.attachedToTarget")[0].contains("sessionId"));
  EXPECT_EQ(b->with("Page.loadEventFired"), (std::vector<Json>{{{"method", "Page.loadEventFired"}, {"sessionId", "CHILD"}, {"params", {{"timestamp", 1}}}}}));
  EXPECT_TRUE(a->messages.empty());

  // The child is the client's to speak on; another client's session is not.
  send(second, {{"id", 7}, {"method", "Page.enable"}, {"sessionId", "CHILD"}});
  EXPECT_EQ(browser_.received.back()["sessionId"], "CHILD");
  EXPECT_EQ(b->reply(7), (Json{{"id", 7}, {"result", Json::object()}, {"sessionId", "CHILD"}}));
  std::size_t sent = browser_.received.size();
  send(second, {{"id", 8}, {"method", "Page.enable"}, {"sessionId", "BROWSER-SESSION-1"}});
  EXPECT_EQ(browser_.received.size(), sent);
  EXPECT_EQ(b->reply(8)["error"]["message"], "Session with given id not found.");
}

TEST_F(MultiplexerTest, RefusesMessagesItCannotRouteSafely) {
  std::shared_ptr<RecordingSink> a;
  ClientId client = browser_client(a);
  std::size_t sent = browser_.received.size();
  using namespace std::string_literals;
  const std::string refused[] = {
      "not json",
      R"({"method":"Runtime.evaluate"})",
      R"({"id":1})",
      // A NUL would end the message on the pipe, and the rest would be read as one of its own.
      "{\"id\":2,\"method\":\"Runtime.evaluate\"}\0{\"id\":3,\"method\":\"Browser.close\",\"sessionId\":\"X\"}"s,
      R"({"id":4,"method":"Page.enable","sessionId":"BROWSER-SESSION-1","sessionId":"OTHER"})",
      R"({"id":5,"method":"Page.enable","session\u0049d":"OTHER"})",
  };
  for (const std::string& message : refused) {
    multiplexer_.from_client(client, message);
    browser_.pump();
  }
  EXPECT_EQ(browser_.received.size(), sent);
  EXPECT_EQ(a->messages.size(), std::size(refused));
  for (const Json& answer : a->messages) EXPECT_TRUE(answer.contains("error")) << answer.dump();
}

TEST_F(MultiplexerTest, HoldsANewTargetUntilEveryWaitingClientResumedOrLeft) {
  std::shared_ptr<RecordingSink> a, b, c;
  ClientId first = browser_client(a);
  ClientId second = browser_client(b);
  ClientId third = browser_client(c);
  auto announce = [&](const std::string& target, std::vector<std::string> sessions) {
    int parent = 0;
    for (const std::string& session : sessions)
      browser_.send({{"method", "Target.attachedToTarget"}, {"sessionId", "BROWSER-SESSION-" + std::to_string(++parent)},
                     {"params", {{"sessionId", session}, {"targetInfo", {{"targetId", target}, {"type", "page"}}}, {"waitingForDebugger", true}}}});
  };
  auto resume = [&](ClientId client, const std::string& on) {
    send(client, {{"id", 50}, {"method", "Runtime.runIfWaitingForDebugger"}, {"sessionId", on}});
  };
  auto resumed_sessions = [&] {
    std::vector<std::string> sessions;
    for (const Json& message : browser_.received)
      if (message["method"] == "Runtime.runIfWaitingForDebugger") sessions.push_back(message["sessionId"]);
    return sessions;
  };
  announce("NEW", {"HELD-1", "HELD-2", "HELD-3"});
  resume(first, "HELD-1");
  EXPECT_EQ(resumed_sessions(), std::vector<std::string>{}) << "two still wait";
  EXPECT_EQ(a->reply(50), nullptr) << "answered by the browser once it goes out";
  // A waiting client that leaves lets go too.
  multiplexer_.disconnect(third);
  browser_.pump();
  EXPECT_EQ(resumed_sessions(), std::vector<std::string>{});
  resume(second, "HELD-2");
  EXPECT_EQ(resumed_sessions(), (std::vector<std::string>{"HELD-1", "HELD-2"}));
  EXPECT_EQ(a->reply(50), (Json{{"id", 50}, {"result", Json::object()}, {"sessionId", "HELD-1"}}));
  EXPECT_EQ(b->reply(50)["result"], Json::object());

  // The last waiter leaving releases the resumes of those who resumed already.
  announce("NEWER", {"HELD-11", "HELD-12"});
  resume(first, "HELD-11");
  EXPECT_EQ(resumed_sessions().size(), 2u);
  multiplexer_.disconnect(second);
  browser_.pump();
  EXPECT_EQ(resumed_sessions(), (std::vector<std::string>{"HELD-1", "HELD-2", "HELD-11"}));
}

TEST_F(MultiplexerTest, DisposesTheContextsOfALeavingClientAndDetachesIt) {
  std::shared_ptr<RecordingSink> a, b;
  ClientId first = browser_client(a);
  ClientId second = browser_client(b);
  send(first, {{"id", 1}, {"method", "Target.createBrowserContext"}, {"params", {{"disposeOnDetach", true}}}});
  send(first, {{"id", 2}, {"method", "Target.createBrowserContext"}});
  send(first, {{"id", 3}, {"method", "Target.disposeBrowserContext"}, {"params", {{"browserContextId", "CONTEXT-1"}}}});
  send(second, {{"id", 1}, {"method", "Target.createBrowserContext"}});
  int disposed = browser_.count("Target.disposeBrowserContext");
  multiplexer_.disconnect(first);
  browser_.pump();
  // Only what it made and kept, then its session.
  ASSERT_EQ(browser_.count("Target.disposeBrowserContext"), disposed + 1);
  EXPECT_EQ(browser_.last("Target.disposeBrowserContext")["params"], (Json{{"browserContextId", "CONTEXT-2"}}));
  EXPECT_FALSE(browser_.last("Target.disposeBrowserContext").contains("sessionId"));
  EXPECT_EQ(browser_.last("Target.detachFromTarget")["params"], (Json{{"sessionId", "BROWSER-SESSION-1"}}));
  EXPECT_EQ(multiplexer_.client_count(), 1u);

  // A context whose answer comes after its client left is disposed as it arrives.
  browser_.silent_methods = {"Target.createBrowserContext"};
  send(second, {{"id", 2}, {"method", "Target.createBrowserContext"}});
  int pipe_id = browser_.last("Target.createBrowserContext")["id"];
  multiplexer_.disconnect(second);
  browser_.pump();
  browser_.send({{"id", pipe_id}, {"result", {{"browserContextId", "LATE"}}}, {"sessionId", "BROWSER-SESSION-2"}});
  browser_.pump();
  EXPECT_EQ(browser_.last("Target.disposeBrowserContext")["params"], (Json{{"browserContextId", "LATE"}}));
}

TEST_F(MultiplexerTest, WaitsForTheClientsSessionBeforeSendingItsMessages) {
  browser_.silent_methods = {"Target.attachToBrowserTarget"};
  auto sink = std::make_shared<RecordingSink>();
  ClientId client = multiplexer_.connect_browser_client(sink);
  browser_.pump();
  int attach_id = browser_.last("Target.attachToBrowserTarget")["id"];
  multiplexer_.from_client(client, R"({"id":1,"method":"Browser.getVersion"})");
  browser_.pump();
  EXPECT_EQ(browser_.count("Browser.getVersion"), 0);
  browser_.send({{"id", attach_id}, {"result", {{"sessionId", "LATE-SESSION"}}}});
  browser_.pump();
  EXPECT_EQ(browser_.last("Browser.getVersion")["sessionId"], "LATE-SESSION");
  EXPECT_EQ(sink->reply(1)["result"]["product"], "Chrome/1.2.3");

  // One that leaves before its session exists has it detached when it comes.
  auto gone = std::make_shared<RecordingSink>();
  ClientId leaving = multiplexer_.connect_browser_client(gone);
  browser_.pump();
  attach_id = browser_.last("Target.attachToBrowserTarget")["id"];
  multiplexer_.disconnect(leaving);
  browser_.send({{"id", attach_id}, {"result", {{"sessionId", "ORPHAN"}}}});
  browser_.pump();
  EXPECT_EQ(browser_.last("Target.detachFromTarget")["params"], (Json{{"sessionId", "ORPHAN"}}));
}

TEST_F(MultiplexerTest, APageClientSpeaksOnItsPageAndEndsWithIt) {
  auto page = std::make_shared<RecordingSink>();
  ClientId client = multiplexer_.connect_page_client("PAGE-1", page);
  browser_.pump();
  EXPECT_EQ(browser_.last("Target.attachToTarget")["params"], (Json{{"targetId", "PAGE-1"}, {"flatten", true}}));
  send(client, {{"id", 3}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "1"}}}});
  EXPECT_EQ(browser_.received.back()["sessionId"], "PAGE-SESSION-1");
  EXPECT_EQ(page->reply(3), (Json{{"id", 3}, {"result", {{"result", {{"type", "string"}, {"value", "1"}}}}}}));
  browser_.send({{"method", "Inspector.detached"}, {"sessionId", "PAGE-SESSION-1"}, {"params", {{"reason", "target_closed"}}}});
  browser_.send({{"method", "Target.detachedFromTarget"}, {"params", {{"sessionId", "PAGE-SESSION-1"}, {"targetId", "PAGE-1"}}}});
  EXPECT_EQ(page->with("Inspector.detached").size(), 1u);
  EXPECT_TRUE(page->closed);
  EXPECT_EQ(multiplexer_.client_count(), 0u);

  auto missing = std::make_shared<RecordingSink>();
  multiplexer_.connect_page_client("NO-SUCH-PAGE", missing);
  browser_.pump();
  EXPECT_TRUE(missing->closed);
}

TEST_F(MultiplexerTest, ClosesEveryClientAndFailsItsOwnCommandsWhenTheBrowserGoes) {
  std::shared_ptr<RecordingSink> a;
  browser_client(a);
  browser_.silent_methods = {"Browser.getVersion"};
  std::optional<Result<Json>> answer;
  ASSERT_TRUE(multiplexer_.call("Browser.getVersion", Json::object(), [&](Result<Json> result) { answer = std::move(result); }));
  browser_.pump();
  multiplexer_.browser_gone("conexão DevTools encerrada");
  EXPECT_TRUE(a->closed);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->error(), "conexão DevTools encerrada");
  EXPECT_FALSE(multiplexer_.call("Browser.getVersion", Json::object()));
  auto late = std::make_shared<RecordingSink>();
  multiplexer_.connect_browser_client(late);
  EXPECT_TRUE(late->closed);
}

TEST_F(MultiplexerTest, KeepsTheTargetListFromDiscovery) {
  multiplexer_.discover_targets();
  browser_.pump();
  EXPECT_EQ(multiplexer_.targets().size(), 2u);
  browser_.send({{"method", "Target.targetInfoChanged"}, {"params", {{"targetInfo", {{"targetId", "PAGE-1"}, {"type", "page"}, {"url", "http://b/"}}}}}});
  browser_.send({{"method", "Target.targetDestroyed"}, {"params", {{"targetId", "UI"}}}});
  ASSERT_EQ(multiplexer_.targets().size(), 1u);
  EXPECT_EQ(multiplexer_.targets().at("PAGE-1")["url"], "http://b/");
}

}  // namespace
}  // namespace nalvo::devtools
