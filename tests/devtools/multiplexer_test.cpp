// The multiplexer between one fake browser and several clients: ids, sessions, holds and clean-up.
#include "devtools/multiplexer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>

#include "devtools/fake_browser.hpp"

namespace nalvo::devtools {
namespace {

// It parses and keeps every message delivered to a client and records whether the multiplexer
// closed it.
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
  // It returns the first message whose id matches, or a null Json, which tests compare with
  // nullptr to mean "not answered yet".
  Json reply(int id) const {
    for (const Json& message : messages)
      if (message.contains("id") && message["id"] == id) return message;
    return nullptr;
  }
};

// The multiplexer writes into the fake's inbox, so nothing reaches the browser until pump(). The
// browser's sends go straight into from_browser during that pump, so by the time pump returns,
// every answer and everything it triggered has been delivered.
class MultiplexerTest : public ::testing::Test {
 protected:
  MultiplexerTest() {
    // This is set in the constructor body, after both members exist; multiplexer_ is declared
    // after browser_, so its write callback can already rely on browser_.
    browser_.to_multiplexer = [this](std::string message) { multiplexer_.from_browser(message); };
  }

  // Pumping answers the client's attach to the browser target, so the client has its session
  // before the test speaks. The fake numbers these sessions in connect order: BROWSER-SESSION-1,
  // then -2.
  ClientId browser_client(std::shared_ptr<RecordingSink>& sink) {
    sink = std::make_shared<RecordingSink>();
    ClientId id = multiplexer_.connect_browser_client(sink);
    browser_.pump();
    return id;
  }
  // This sends a command and pumps, so its answer has already reached the sink when the call
  // returns.
  void send(ClientId client, const Json& message) {
    multiplexer_.from_client(client, message.dump());
    browser_.pump();
  }

  testing::FakeBrowser browser_;
  Multiplexer multiplexer_{[this](std::string message, ClientId) { browser_.take(std::move(message)); }};
};

// Both clients use id 1, so only the multiplexer's renumbering and session choice can keep their
// commands and answers apart.
TEST_F(MultiplexerTest, GivesEachClientItsOwnIdsAndBrowserSession) {
  std::shared_ptr<RecordingSink> a, b;
  ClientId first = browser_client(a);
  ClientId second = browser_client(b);
  send(first, {{"id", 1}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "from a"}}}});
  send(second, {{"id", 1}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "from b"}}}});

  // Each went out on its client's own browser session, under an id of the pipe's.
  Json to_browser_a = browser_.received[browser_.received.size() - 2];
  // The fake answers Runtime.evaluate by echoing the expression, so each reply's value shows which
  // command it answers.
  Json to_browser_b = browser_.received.back();
  EXPECT_EQ(to_browser_a["sessionId"], "BROWSER-SESSION-1");
  EXPECT_EQ(to_browser_b["sessionId"], "BROWSER-SESSION-2");
  // The clients' ids clash, but the ids on the pipe must not, or one answer would be matched to
  // the wrong command.
  EXPECT_NE(to_browser_a["id"], to_browser_b["id"]);
  // And came back under the client's own id, without the session it did not name.
  EXPECT_EQ(a->reply(1), (Json{{"id", 1}, {"result", {{"result", {{"type", "string"}, {"value", "from a"}}}}}}));
  EXPECT_EQ(b->reply(1)["result"]["result"]["value"], "from b");
  // Client a sees neither the connect-time attach traffic nor b's reply.
  EXPECT_EQ(a->messages.size(), 1u) << "nothing of the other client's";
}

// The attachedToTarget above comes on b's browser session, which is what makes CHILD a session of
// b's.
TEST_F(MultiplexerTest, RoutesEventsByTheirSessionAndAdoptsChildSessions) {
  std::shared_ptr<RecordingSink> a, b;
  browser_client(a);
  ClientId second = browser_client(b);
  // Browser-level events of a client's session reach it without the session; its child sessions'
  // events keep theirs.
  browser_.send({{"method", "Target.attachedToTarget"}, {"sessionId", "BROWSER-SESSION-2"},
                 {"params", {{"sessionId", "CHILD"}, {"targetInfo", {{"targetId", "PAGE-1"}, {"type", "page"}}}, {"waitingForDebugger", false}}}});
  // This event goes to b because CHILD was adopted by b.
  browser_.send({{"method", "Page.loadEventFired"}, {"sessionId", "CHILD"}, {"params", {{"timestamp", 1}}}});
  // An event on a session no client owns reaches nobody.
  browser_.send({{"method", "Page.loadEventFired"}, {"sessionId", "SOMEONE-ELSES"}, {"params", Json::object()}});
  ASSERT_EQ(b->with("Target.attachedToTarget").size(), 1u);
  // The event reaches b without its browser session, because b never named that session.
  EXPECT_FALSE(b->with("Target.attachedToTarget")[0].contains("sessionId"));
  EXPECT_EQ(b->with("Page.loadEventFired"), (std::vector<Json>{{{"method", "Page.loadEventFired"}, {"sessionId", "CHILD"}, {"params", {{"timestamp", 1}}}}}));
  EXPECT_TRUE(a->messages.empty());

  // The child is the client's to speak on; another client's session is not.
  send(second, {{"id", 7}, {"method", "Page.enable"}, {"sessionId", "CHILD"}});
  // A child session is passed to the browser unchanged.
  EXPECT_EQ(browser_.received.back()["sessionId"], "CHILD");
  EXPECT_EQ(b->reply(7), (Json{{"id", 7}, {"result", Json::object()}, {"sessionId", "CHILD"}}));
  std::size_t sent = browser_.received.size();
  // Naming a's browser session is refused before anything is sent, with an error worded like the
  // browser's own.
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
  // There is exactly one answer per refused message, including the ones with no usable id.
  EXPECT_EQ(a->messages.size(), std::size(refused));
  for (const Json& answer : a->messages) EXPECT_TRUE(answer.contains("error")) << answer.dump();
}

// A resume is held until no client that was told a target waits is still waiting. Disconnecting
// counts as no longer waiting, and the resumes are then sent in the order they came.
TEST_F(MultiplexerTest, HoldsANewTargetUntilEveryWaitingClientResumedOrLeft) {
  std::shared_ptr<RecordingSink> a, b, c;
  ClientId first = browser_client(a);
  ClientId second = browser_client(b);
  ClientId third = browser_client(c);
  // The i-th session is announced under BROWSER-SESSION-i, so HELD-1 goes to first, HELD-2 to
  // second and HELD-3 to third, each with waitingForDebugger set.
  auto announce = [&](const std::string& target, std::vector<std::string> sessions) {
    int parent = 0;
    for (const std::string& session : sessions)
      browser_.send({{"method", "Target.attachedToTarget"}, {"sessionId", "BROWSER-SESSION-" + std::to_string(++parent)},
                     {"params", {{"sessionId", session}, {"targetInfo", {{"targetId", target}, {"type", "page"}}}, {"waitingForDebugger", true}}}});
  };
  auto resume = [&](ClientId client, const std::string& on) {
    send(client, {{"id", 50}, {"method", "Runtime.runIfWaitingForDebugger"}, {"sessionId", on}});
  };
  // It lists the sessions of every resume that has actually reached the browser, in order.
  auto resumed_sessions = [&] {
    std::vector<std::string> sessions;
    for (const Json& message : browser_.received)
      if (message["method"] == "Runtime.runIfWaitingForDebugger") sessions.push_back(message["sessionId"]);
    return sessions;
  };
  announce("NEW", {"HELD-1", "HELD-2", "HELD-3"});
  resume(first, "HELD-1");
  EXPECT_EQ(resumed_sessions(), std::vector<std::string>{}) << "two still wait";
  // The multiplexer does not answer a held resume itself; the answer comes from the browser once
  // the resume is sent.
  EXPECT_EQ(a->reply(50), nullptr) << "answered by the browser once it goes out";
  // A waiting client that leaves lets go too.
  multiplexer_.disconnect(third);
  // Third leaving is not enough, because second still waits.
  browser_.pump();
  EXPECT_EQ(resumed_sessions(), std::vector<std::string>{});
  resume(second, "HELD-2");
  // Second's resume releases first's held one as well, in arrival order, and each then gets the
  // browser's reply on its own session.
  EXPECT_EQ(resumed_sessions(), (std::vector<std::string>{"HELD-1", "HELD-2"}));
  EXPECT_EQ(a->reply(50), (Json{{"id", 50}, {"result", Json::object()}, {"sessionId", "HELD-1"}}));
  EXPECT_EQ(b->reply(50)["result"], Json::object());

  // The last waiter leaving releases the resumes of those who resumed already.
  announce("NEWER", {"HELD-11", "HELD-12"});
  resume(first, "HELD-11");
  // Only first and second are told of NEWER, since third has left, and first's resume stays held.
  EXPECT_EQ(resumed_sessions().size(), 2u);
  multiplexer_.disconnect(second);
  browser_.pump();
  // Second leaving releases HELD-11; HELD-12 never goes out, because its client is gone.
  EXPECT_EQ(resumed_sessions(), (std::vector<std::string>{"HELD-1", "HELD-2", "HELD-11"}));
}

TEST_F(MultiplexerTest, DisposesTheContextsOfALeavingClientAndDetachesIt) {
  std::shared_ptr<RecordingSink> a, b;
  ClientId first = browser_client(a);
  ClientId second = browser_client(b);
  // In the fake, this context becomes CONTEXT-1, the next one CONTEXT-2, and second's one
  // CONTEXT-3.
  send(first, {{"id", 1}, {"method", "Target.createBrowserContext"}, {"params", {{"disposeOnDetach", true}}}});
  send(first, {{"id", 2}, {"method", "Target.createBrowserContext"}});
  send(first, {{"id", 3}, {"method", "Target.disposeBrowserContext"}, {"params", {{"browserContextId", "CONTEXT-1"}}}});
  send(second, {{"id", 1}, {"method", "Target.createBrowserContext"}});
  // The baseline already includes the dispose of CONTEXT-1 that first asked for itself.
  int disposed = browser_.count("Target.disposeBrowserContext");
  multiplexer_.disconnect(first);
  browser_.pump();
  // Only what it made and kept, then its session.
  ASSERT_EQ(browser_.count("Target.disposeBrowserContext"), disposed + 1);
  EXPECT_EQ(browser_.last("Target.disposeBrowserContext")["params"], (Json{{"browserContextId", "CONTEXT-2"}}));
  // The dispose goes at browser level, not on the session that is being detached.
  EXPECT_FALSE(browser_.last("Target.disposeBrowserContext").contains("sessionId"));
  EXPECT_EQ(browser_.last("Target.detachFromTarget")["params"], (Json{{"sessionId", "BROWSER-SESSION-1"}}));
  EXPECT_EQ(multiplexer_.client_count(), 1u);

  // A context whose answer comes after its client left is disposed as it arrives.
  browser_.silent_methods = {"Target.createBrowserContext"};
  send(second, {{"id", 2}, {"method", "Target.createBrowserContext"}});
  int pipe_id = browser_.last("Target.createBrowserContext")["id"];
  multiplexer_.disconnect(second);
  browser_.pump();
  // The late reply finds no client, and the multiplexer disposes the context it names.
  browser_.send({{"id", pipe_id}, {"result", {{"browserContextId", "LATE"}}}, {"sessionId", "BROWSER-SESSION-2"}});
  browser_.pump();
  EXPECT_EQ(browser_.last("Target.disposeBrowserContext")["params"], (Json{{"browserContextId", "LATE"}}));
}

// While a client's attach is unanswered, its commands are queued instead of going out with no
// session.
TEST_F(MultiplexerTest, WaitsForTheClientsSessionBeforeSendingItsMessages) {
  browser_.silent_methods = {"Target.attachToBrowserTarget"};
  auto sink = std::make_shared<RecordingSink>();
  ClientId client = multiplexer_.connect_browser_client(sink);
  browser_.pump();
  int attach_id = browser_.last("Target.attachToBrowserTarget")["id"];
  multiplexer_.from_client(client, R"({"id":1,"method":"Browser.getVersion"})");
  browser_.pump();
  EXPECT_EQ(browser_.count("Browser.getVersion"), 0);
  // Answering the attach sends the queued command on the new session, and its reply reaches the
  // client under its own id 1.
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
  // The session arrives after its client left, so the multiplexer detaches it at once.
  browser_.send({{"id", attach_id}, {"result", {{"sessionId", "ORPHAN"}}}});
  browser_.pump();
  EXPECT_EQ(browser_.last("Target.detachFromTarget")["params"], (Json{{"sessionId", "ORPHAN"}}));
}

// A page client attaches to its target with flatten set and speaks on that page session. Its
// events reach it, and the target's detach closes it and removes it.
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
  // The fake answers an attach to an unknown target with an error, and the client is closed.
  multiplexer_.connect_page_client("NO-SUCH-PAGE", missing);
  browser_.pump();
  EXPECT_TRUE(missing->closed);
}

// The reason given to browser_gone becomes the error of the multiplexer's own pending call.
TEST_F(MultiplexerTest, ClosesEveryClientAndFailsItsOwnCommandsWhenTheBrowserGoes) {
  std::shared_ptr<RecordingSink> a;
  browser_client(a);
  browser_.silent_methods = {"Browser.getVersion"};
  std::optional<Result<Json>> answer;
  // call returns true here, when the command is sent; after browser_gone it returns false.
  ASSERT_TRUE(multiplexer_.call("Browser.getVersion", Json::object(), [&](Result<Json> result) { answer = std::move(result); }));
  browser_.pump();
  multiplexer_.browser_gone("conexão DevTools encerrada");
  EXPECT_TRUE(a->closed);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->error(), "conexão DevTools encerrada");
  EXPECT_FALSE(multiplexer_.call("Browser.getVersion", Json::object()));
  auto late = std::make_shared<RecordingSink>();
  multiplexer_.connect_browser_client(late);
  // A client connecting after the browser is gone is closed at once.
  EXPECT_TRUE(late->closed);
}

TEST_F(MultiplexerTest, KeepsTheTargetListFromDiscovery) {
  multiplexer_.discover_targets();
  browser_.pump();
  // The fake announces PAGE-1 and the UI target, so both are kept.
  EXPECT_EQ(multiplexer_.targets().size(), 2u);
  browser_.send({{"method", "Target.targetInfoChanged"}, {"params", {{"targetInfo", {{"targetId", "PAGE-1"}, {"type", "page"}, {"url", "http://b/"}}}}}});
  browser_.send({{"method", "Target.targetDestroyed"}, {"params", {{"targetId", "UI"}}}});
  ASSERT_EQ(multiplexer_.targets().size(), 1u);
  // The change updates PAGE-1's url, and the destroyed UI target is removed.
  EXPECT_EQ(multiplexer_.targets().at("PAGE-1")["url"], "http://b/");
}

// The overlay is the user's: what a client may close, dispose or end, and what a Browser.close does.
class OwnershipTest : public MultiplexerTest {
 protected:
  // The base constructor has already wired the fake, so discovery here runs before any client
  // connects, and PAGE-1 is known first.
  OwnershipTest() {
    // The browser's first page, PAGE-1, is the one the embedded window shows.
    multiplexer_.discover_targets();
    browser_.pump();
  }
  // A page `client` opens, in `context` when given; its target id.
  std::string open_page(ClientId client, int id, const std::string& context = {}) {
    Json params = {{"url", "about:blank"}};
    if (!context.empty()) params["browserContextId"] = context;
    send(client, {{"id", id}, {"method", "Target.createTarget"}, {"params", params}});
    return "NEW-" + std::to_string(browser_.count("Target.createTarget"));
  }
  // It returns the context id from the client's own reply, which is the id the browser assigned.
  std::string make_context(ClientId client, std::shared_ptr<RecordingSink>& sink, int id) {
    send(client, {{"id", id}, {"method", "Target.createBrowserContext"}});
    return sink->reply(id)["result"]["browserContextId"];
  }
  // A child session of `client` attached to `target`, as auto-attach gives it.
  void attach(int parent, const std::string& session, const std::string& target) {
    browser_.send({{"method", "Target.attachedToTarget"}, {"sessionId", "BROWSER-SESSION-" + std::to_string(parent)},
                   {"params", {{"sessionId", session}, {"targetInfo", {{"targetId", target}, {"type", "page"}}}, {"waitingForDebugger", false}}}});
  }
};

TEST_F(OwnershipTest, RefusesClosingTheOverlaysPageAndAnotherClientsPagesAndContexts) {
  std::shared_ptr<RecordingSink> a, b;
  ClientId first = browser_client(a);
  ClientId second = browser_client(b);
  std::string a_page = open_page(first, 1);
  std::string a_context = make_context(first, a, 2);
  // A page in A's context and a popup of A's page are A's too.
  browser_.send({{"method", "Target.targetCreated"},
                 {"params", {{"targetInfo", {{"targetId", "IN-CONTEXT"}, {"type", "page"}, {"browserContextId", a_context}, {"url", ""}}}}}});
  // The popup's openerId points to a's page.
  browser_.send({{"method", "Target.targetCreated"},
                 {"params", {{"targetInfo", {{"targetId", "POPUP"}, {"type", "page"}, {"openerId", a_page}, {"url", ""}}}}}});
  // These child sessions let b try Page.close on the overlay's page and on a's page from their own
  // sessions.
  attach(2, "B-ON-OVERLAY", "PAGE-1");
  attach(2, "B-ON-A", a_page);

  struct Case {
    const char* what;
    Json command;
    const char* refusal;
  };
  const Case refused[] = {
      {"the overlay's page", {{"method", "Target.closeTarget"}, {"params", {{"targetId", "PAGE-1"}}}}, "a página do navegador do Nalvo é do usuário: nenhum cliente a fecha"},
      {"the overlay's page, from its session", {{"method", "Page.close"}, {"sessionId", "B-ON-OVERLAY"}}, "a página do navegador do Nalvo é do usuário: nenhum cliente a fecha"},
      {"A's page", {{"method", "Target.closeTarget"}, {"params", {{"targetId", a_page}}}}, "esta página é de outro cliente: só ele a fecha"},
      {"A's page, from its session", {{"method", "Page.close"}, {"sessionId", "B-ON-A"}}, "esta página é de outro cliente: só ele a fecha"},
      {"a page in A's context", {{"method", "Target.closeTarget"}, {"params", {{"targetId", "IN-CONTEXT"}}}}, "esta página é de outro cliente: só ele a fecha"},
      {"A's popup", {{"method", "Target.closeTarget"}, {"params", {{"targetId", "POPUP"}}}}, "esta página é de outro cliente: só ele a fecha"},
      {"A's context", {{"method", "Target.disposeBrowserContext"}, {"params", {{"browserContextId", a_context}}}}, "este contexto é de outro cliente: só ele o descarta"},
      {"the browser itself", {{"method", "Browser.crash"}}, "o navegador do Nalvo é do usuário: nenhum cliente o encerra"},
  };
  std::size_t sent = browser_.received.size();
  int id = 100;
  // Ids start at 101 so they cannot clash with the earlier replies.
  for (const Case& c : refused) {
    Json command = c.command;
    command["id"] = ++id;
    send(second, command);
    EXPECT_EQ(b->reply(id)["error"]["message"], c.refusal) << c.what;
    // A refusal keeps the sessionId the command named.
    if (command.contains("sessionId")) EXPECT_EQ(b->reply(id)["sessionId"], command["sessionId"]) << c.what;
  }
  EXPECT_EQ(browser_.received.size(), sent) << "none reached the browser";

  // The owner closes what is its own; anyone closes a page nobody holds.
  send(first, {{"id", 10}, {"method", "Target.closeTarget"}, {"params", {{"targetId", a_page}}}});
  send(first, {{"id", 11}, {"method", "Target.disposeBrowserContext"}, {"params", {{"browserContextId", a_context}}}});
  // STRAY has no owner, being neither opened by a client nor tied to one's context or page.
  browser_.send({{"method", "Target.targetCreated"}, {"params", {{"targetInfo", {{"targetId", "STRAY"}, {"type", "page"}, {"url", ""}}}}}});
  send(second, {{"id", 12}, {"method", "Target.closeTarget"}, {"params", {{"targetId", "STRAY"}}}});
  EXPECT_EQ(a->reply(10)["result"], Json::object());
  EXPECT_EQ(a->reply(11)["result"], Json::object());
  EXPECT_EQ(b->reply(12)["result"], Json::object());
  // The two closes are a's page and STRAY.
  EXPECT_EQ(browser_.count("Target.closeTarget"), 2);
}

// Browser.close is answered locally with an empty result. Then the client's pages are closed, its
// contexts disposed and its session detached, while other clients go on.
TEST_F(OwnershipTest, ABrowserCloseEndsOnlyThatClient) {
  std::shared_ptr<RecordingSink> a, b;
  ClientId first = browser_client(a);
  ClientId second = browser_client(b);
  std::string page = open_page(first, 1);
  std::string context = make_context(first, a, 2);
  open_page(second, 1);
  send(first, {{"id", 3}, {"method", "Browser.close"}});
  // The browser's own answer, then the client is let go: its page closed, its context disposed, its
  // session detached; the browser never hears the Browser.close.
  EXPECT_EQ(a->reply(3), (Json{{"id", 3}, {"result", Json::object()}}));
  EXPECT_TRUE(a->closed);
  EXPECT_EQ(browser_.count("Browser.close"), 0);
  // Only first's page is closed; second's page stays.
  EXPECT_EQ(browser_.count("Target.closeTarget"), 1);
  EXPECT_EQ(browser_.last("Target.closeTarget")["params"], (Json{{"targetId", page}}));
  EXPECT_EQ(browser_.last("Target.disposeBrowserContext")["params"], (Json{{"browserContextId", context}}));
  EXPECT_EQ(browser_.last("Target.detachFromTarget")["params"], (Json{{"sessionId", "BROWSER-SESSION-1"}}));
  EXPECT_FALSE(b->closed);
  send(second, {{"id", 2}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "still here"}}}});
  EXPECT_EQ(b->reply(2)["result"]["result"]["value"], "still here");
}

// Only a createTarget in the client's own context, with newWindow not given, gets a new window
// placed at -20000, -20000.
TEST_F(OwnershipTest, PutsAPageOfAClientsOwnContextInAWindowOutOfSight) {
  std::shared_ptr<RecordingSink> a, b;
  ClientId first = browser_client(a);
  ClientId second = browser_client(b);
  std::string context = make_context(first, a, 1);
  open_page(first, 2, context);
  EXPECT_EQ(browser_.last("Target.createTarget")["params"],
            (Json{{"url", "about:blank"}, {"browserContextId", context}, {"newWindow", true}, {"left", -20000}, {"top", -20000}}));
  EXPECT_EQ(a->reply(2)["result"]["targetId"], "NEW-1");
  // Left as they are: the default context's pages (tabs of the overlay's window), another client's
  // context, and a page the client placed itself.
  open_page(first, 3);
  EXPECT_EQ(browser_.last("Target.createTarget")["params"], (Json{{"url", "about:blank"}}));
  // Second opening a page in first's context is passed on unchanged, without window placement.
  open_page(second, 1, context);
  EXPECT_EQ(browser_.last("Target.createTarget")["params"], (Json{{"url", "about:blank"}, {"browserContextId", context}}));
  // An explicit newWindow false is left as given.
  send(first, {{"id", 4}, {"method", "Target.createTarget"}, {"params", {{"url", "about:blank"}, {"browserContextId", context}, {"newWindow", false}}}});
  EXPECT_EQ(browser_.last("Target.createTarget")["params"], (Json{{"url", "about:blank"}, {"browserContextId", context}, {"newWindow", false}}));
}

// A message with no id gets an error without an id and without the sessionId it named; a message
// with an id but no method gets one under that id. No pump is needed, because the multiplexer
// answers these at once.
TEST_F(MultiplexerTest, AnswersAMessageWithoutAnIdWithoutOne) {
  std::shared_ptr<RecordingSink> a;
  ClientId client = browser_client(a);
  multiplexer_.from_client(client, R"({"method":"Runtime.evaluate","sessionId":"BROWSER-SESSION-1"})");
  multiplexer_.from_client(client, R"({"id":4})");
  ASSERT_EQ(a->messages.size(), 2u);
  EXPECT_FALSE(a->messages[0].contains("id")) << a->messages[0].dump();
  EXPECT_FALSE(a->messages[0].contains("sessionId"));
  EXPECT_EQ(a->messages[1]["id"], 4);
}

TEST_F(MultiplexerTest, ForgetsTheCommandsOfALeavingClient) {
  std::shared_ptr<RecordingSink> a, b;
  ClientId first = browser_client(a);
  ClientId second = browser_client(b);
  browser_.silent_methods = {"Runtime.evaluate"};
  std::vector<int> pipe_ids;
  for (int id = 1; id <= 3; ++id) {
    send(first, {{"id", id}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "never"}}}});
    pipe_ids.push_back(browser_.last("Runtime.evaluate")["id"]);
  }
  send(second, {{"id", 1}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "b's"}}}});
  int kept = browser_.last("Runtime.evaluate")["id"];
  // Three of first's commands and one of second's await answers.
  EXPECT_EQ(multiplexer_.pending_count(), 3u + 1u);
  multiplexer_.disconnect(first);
  browser_.pump();
  // Disconnecting drops first's three pending commands.
  EXPECT_EQ(multiplexer_.pending_count(), 1u) << "only the other client's";
  // A late answer finds nobody; the other client's still reaches it.
  for (int pipe_id : pipe_ids) browser_.send({{"id", pipe_id}, {"result", Json::object()}, {"sessionId", "BROWSER-SESSION-1"}});
  browser_.send({{"id", kept}, {"result", Json::object()}, {"sessionId", "BROWSER-SESSION-2"}});
  EXPECT_EQ(b->reply(1)["result"], Json::object());
  EXPECT_EQ(multiplexer_.pending_count(), 0u);
}

// A pipe that writes only when the test says so, to see what clients have queued toward it.
class SlowPipeTest : public ::testing::Test {
 protected:
  // Each queued message records which client it came from, so a client's messages can be written
  // or dropped separately.
  struct Queued {
    std::string message;
    ClientId from;
  };
  // It counts the multiplexer's calls asking the client to read again after a pause.
  struct PausingSink : RecordingSink {
    int resumed = 0;
    void resume() override { ++resumed; }
  };
  Multiplexer multiplexer_{[this](std::string message, ClientId from) { pipe_.push_back({std::move(message), from}); },
                           [this](ClientId from) { std::erase_if(pipe_, [from](const Queued& q) { return q.from == from; }); }};
  std::deque<Queued> pipe_;

  // A client whose browser session is attached.
  ClientId attached_client(std::shared_ptr<PausingSink>& sink, const std::string& session) {
    sink = std::make_shared<PausingSink>();
    ClientId id = multiplexer_.connect_browser_client(sink);
    Json attach = Json::parse(pipe_.back().message);
    pipe_.pop_back();
    multiplexer_.from_browser(Json{{"id", attach["id"]}, {"result", {{"sessionId", session}}}}.dump());
    return id;
  }
  // The pipe writes its oldest message.
  void write_one() {
    Queued front = std::move(pipe_.front());
    pipe_.pop_front();
    // The written size is the message plus one byte for the NUL that ends each frame.
    multiplexer_.written(front.from, front.message.size() + 1);
  }
};

TEST_F(SlowPipeTest, StopsAClientOverItsBoundUntilThePipeCatchesUpAndDropsItsQueueWhenItLeaves) {
  std::shared_ptr<PausingSink> a, b;
  ClientId first = attached_client(a, "S-A");
  ClientId second = attached_client(b, "S-B");
  // Each message is a little under a quarter of client_pipe_limit, so four fit and the fifth
  // crosses the bound; the loop guard stops a runaway at ten.
  std::string large = R"({"id":1,"method":"Runtime.evaluate","params":{"expression":")" + std::string(client_pipe_limit / 4 - 200, 'x') + R"("}})";
  int sent = 0;
  while (!multiplexer_.reading_paused(first)) {
    multiplexer_.from_client(first, large);
    ASSERT_LT(++sent, 10);
  }
  EXPECT_EQ(sent, 5) << "a little past the bound";
  multiplexer_.from_client(second, R"({"id":1,"method":"Browser.getVersion"})");
  // Pausing is per client: second's message is queued but second reads on.
  EXPECT_FALSE(multiplexer_.reading_paused(second)) << "the others are not held";
  // Writing the first ones is not enough; under half the bound it may go on.
  write_one();
  write_one();
  EXPECT_EQ(a->resumed, 0);
  // After two writes, three messages, about three quarters of the bound, remain; after the third
  // write, two remain, under half, and reading resumes.
  write_one();
  EXPECT_EQ(a->resumed, 1);
  EXPECT_FALSE(multiplexer_.reading_paused(first));

  // What it still has queued goes with it; the other's stays.
  multiplexer_.disconnect(first);
  for (const Queued& queued : pipe_) EXPECT_NE(queued.from, first) << queued.message.substr(0, 80);
  EXPECT_TRUE(std::any_of(pipe_.begin(), pipe_.end(), [&](const Queued& q) { return q.from == second; }));
}

TEST_F(SlowPipeTest, AnswersTheRequesterOfAReplyPastTheFrameLimit) {
  std::shared_ptr<PausingSink> a, b;
  ClientId first = attached_client(a, "S-A");
  attached_client(b, "S-B");
  multiplexer_.from_client(first, R"({"id":7,"method":"Runtime.evaluate","params":{"expression":"huge"}})");
  multiplexer_.from_client(first, R"({"id":8,"method":"Runtime.evaluate","sessionId":"S-A"})");
  // The second-to-last queued message is command 7 and the last is command 8.
  std::string root_pipe_id = std::to_string(Json::parse(pipe_[pipe_.size() - 2].message)["id"].get<int>());
  std::string named_pipe_id = std::to_string(Json::parse(pipe_.back().message)["id"].get<int>());
  // 256u << 20 is 268,435,456 bytes, the size the error message reports.
  multiplexer_.dropped_from_browser(root_pipe_id, 256u << 20);
  multiplexer_.dropped_from_browser(named_pipe_id, 256u << 20);
  // An event has no requester, so nobody is told.
  multiplexer_.dropped_from_browser(std::nullopt, 256u << 20);  // an event: nobody to tell
  // The second drop for the same id finds no pending command and sends nothing.
  multiplexer_.dropped_from_browser(root_pipe_id, 256u << 20);  // answered already
  const std::string why = "a resposta do navegador passou do limite de 256 MiB e foi descartada";
  ASSERT_EQ(a->messages.size(), 2u);
  EXPECT_EQ(a->messages[0], (Json{{"id", 7}, {"error", {{"code", -32000}, {"message", why}}}}));
  EXPECT_EQ(a->messages[1], (Json{{"id", 8}, {"error", {{"code", -32000}, {"message", why}}}, {"sessionId", "S-A"}}));
  EXPECT_TRUE(b->messages.empty());
  // A dropped reply fails only that command; the client stays connected.
  EXPECT_FALSE(a->closed);

  // The multiplexer's own command fails with the same reason.
  std::optional<Result<Json>> own;
  multiplexer_.call("Runtime.evaluate", Json::object(), [&](Result<Json> result) { own = std::move(result); });
  // The multiplexer's own call is the last queued message, and its callback gets the same reason.
  multiplexer_.dropped_from_browser(std::to_string(Json::parse(pipe_.back().message)["id"].get<int>()), 256u << 20);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->error(), why);
}

}  // namespace
}  // namespace nalvo::devtools
