// The page link: its outbox keeps arrival order, its messages decode strictly, and its server admits only
// a client that offers the secret, sends it what is posted in order, and lets a newer page replace an older.
#include "page/page_link.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>
#include <chrono>
#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/test_application.hpp"

namespace nalvo::app {
namespace {

using namespace std::chrono_literals;

// Every test here shares the one application instance that test_application() keeps, so an event
// loop exists before any Qt socket is made or processEvents is called.
QCoreApplication& application() { return test_application(); }

// Runs this thread's events until `done` holds or the timeout passes.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  // The application is touched first so processEvents has an instance to drive, even when no Qt
  // object exists yet.
  application();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // `done` is checked before each pass, so a condition that already holds returns at once; each
  // pass runs up to 10 ms of events, so the deadline can be passed by about that much.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

TEST(PageOutbox, GivesWhatGatheredAsOneArrayInArrivalOrderAndWakesOncePerTake) {
  int wakes = 0;
  // The callback is how the outbox signals that items wait; counting its calls shows it fires when
  // an empty outbox gets its first item, not once per post.
  PageOutbox outbox([&] { ++wakes; });
  // An empty outbox gives the empty string, not "[]".
  EXPECT_EQ(outbox.take(), "");
  outbox.post_event("pty-output", R"({"id":"t","data":"a"})");
  outbox.post_answer("s:1", true, "null");
  outbox.post_answer("s:2", false, R"("Terminal 'x' não encontrado")");
  // Three posts but one wake: only the first post into the empty outbox signals, and the other two
  // join the same batch.
  EXPECT_EQ(wakes, 1);
  // Each item is an array led by its kind: an event carries its name and payload, an answer
  // carries its id, its resolved flag and its value; value text is spliced in as JSON, so "null"
  // arrives as null, not as a string.
  EXPECT_EQ(outbox.take(), R"([["event","pty-output",{"id":"t","data":"a"}],["answer","s:1",true,null],)"
                           R"(["answer","s:2",false,"Terminal 'x' não encontrado"]])");
  // take() emptied the outbox, so the next post is a fresh arrival and wakes again.
  EXPECT_EQ(outbox.take(), "");
  outbox.post_event("note-changed", "{}");
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(Json::parse(outbox.take()), Json::parse(R"([["event","note-changed",{}]])"));
}

// A page that does not read holds its outbox's memory at the bound: the rest waits in the file and comes
// back whole, oldest first, before anything newer; dropping it all leaves nothing behind.
TEST(PageOutbox, PastItsMemoryBoundKeepsItemsInAFileAndGivesThemBackInArrivalOrder) {
  // Each event is about a hundred bytes (80 of padding plus keys and name), so a 1000-byte bound
  // holds only about ten; most of the 300 posts must go to the file.
  constexpr std::size_t limit = 1000;
  constexpr int posted = 300;
  int wakes = 0;
  PageOutbox outbox([&] { ++wakes; }, limit);
  const std::string padding(80, 'x');
  std::size_t most_held = 0;
  for (int i = 0; i < posted; ++i) {
    outbox.post_event("nalvo-html-created", "{\"n\":" + std::to_string(i) + ",\"pad\":\"" + padding + "\"}");
    // Sampled after every post, so going over the bound at any moment is caught, not just at the
    // end.
    most_held = std::max(most_held, outbox.held_in_memory());
  }
  EXPECT_LE(most_held, limit);
  // Going to the file is no new arrival: 300 posts still woke the outbox once.
  EXPECT_EQ(wakes, 1);
  std::vector<int> order;
  int takes = 0;
  // The later check of more than two takes shows that a take gives back only part of a large
  // backlog, not all of it at once.
  while (outbox.waiting()) {
    Json items = Json::parse(outbox.take());
    ++takes;
    // item.back() is the payload for events and for answers alike, so one "n" field reads the
    // order of both kinds.
    for (const Json& item : items) order.push_back(item.back()["n"].get<int>());
    // An item posted partway through the drain must queue behind everything already in the file,
    // not jump ahead of it.
    if (takes == 2) outbox.post_answer("s:1", true, R"({"n":-1})");  // newer than all that waits
  }
  EXPECT_GT(takes, 2);
  // The 300 events plus the one answer posted during the drain.
  ASSERT_EQ(order.size(), posted + 1u);
  for (int i = 0; i < posted; ++i) EXPECT_EQ(order[i], i);
  // The answer with n = -1 comes last even though it was posted after only two takes.
  EXPECT_EQ(order.back(), -1);
  EXPECT_EQ(outbox.take(), "");
  outbox.post_event("note-changed", "{}");
  // Fully drained, the outbox is empty again, so this post wakes a second time.
  EXPECT_EQ(wakes, 2);

  for (int i = 0; i < posted; ++i) outbox.post_event("note-changed", "{\"pad\":\"" + padding + "\"}");
  // clear() must drop what is in memory and in the file alike; the post after it comes back alone,
  // so nothing from the file resurfaces.
  outbox.clear();
  EXPECT_FALSE(outbox.waiting());
  EXPECT_EQ(outbox.take(), "");
  outbox.post_event("note-changed", R"({"after":true})");
  EXPECT_EQ(Json::parse(outbox.take()), Json::parse(R"([["event","note-changed",{"after":true}]])"));
}

TEST(PageMessage, DecodesCallsAcknowledgementsAndReceiptsAndNothingElse) {
  // A call is ["call", id, name, arguments]; id and name keep the page's strings, and arguments
  // keep the parsed JSON.
  auto call = decode_page_message(R"(["call","s:1","read_note",{"nodeId":"n"}])");
  ASSERT_TRUE(std::holds_alternative<PageCall>(call));
  EXPECT_EQ(std::get<PageCall>(call).id, "s:1");
  EXPECT_EQ(std::get<PageCall>(call).name, "read_note");
  EXPECT_EQ(std::get<PageCall>(call).arguments, Json::parse(R"({"nodeId":"n"})"));
  // Arguments that are no object still reach the router, which rejects the call with its own text.
  EXPECT_TRUE(std::holds_alternative<PageCall>(decode_page_message(R"(["call","s:2","x","text"])")));

  // An acknowledgement names a terminal and a non-negative whole count; 65536 shows that counts
  // above 16 bits survive.
  auto acknowledgement = decode_page_message(R"(["ack","terminal-1",65536])");
  ASSERT_TRUE(std::holds_alternative<PageAcknowledgement>(acknowledgement));
  EXPECT_EQ(std::get<PageAcknowledgement>(acknowledgement).terminal_id, "terminal-1");
  EXPECT_EQ(std::get<PageAcknowledgement>(acknowledgement).characters, 65536u);
  // A receipt carries two counts, characters and then bytes, and names no terminal.
  auto receipt = decode_page_message(R"(["received",4096,5000])");
  ASSERT_TRUE(std::holds_alternative<PageReceipt>(receipt));
  EXPECT_EQ(std::get<PageReceipt>(receipt).characters, 4096u);
  EXPECT_EQ(std::get<PageReceipt>(receipt).bytes, 5000u);
  // `drawn` must be a real boolean; the bad inputs below show that 1 in its place is refused.
  auto drawn = decode_page_message(R"(["drawn","terminal-1",false])");
  ASSERT_TRUE(std::holds_alternative<PageDrawn>(drawn));
  EXPECT_EQ(std::get<PageDrawn>(drawn).terminal_id, "terminal-1");
  EXPECT_FALSE(std::get<PageDrawn>(drawn).drawn);
  // "flushed" takes no fields; ["flushed",1] is an error.
  EXPECT_TRUE(std::holds_alternative<PageFlushed>(decode_page_message(R"(["flushed"])")));

  // Each bad input breaks one rule: not JSON, not an array, an empty or unknown kind, a missing or
  // extra field, a field of the wrong type, or a negative or fractional count.
  for (const char* wrong : {"", "not json", "{}", "[]", "[1]", R"(["call","s:1","x"])", R"(["call",1,"x",{}])",
                            R"(["ack","t",-1])", R"(["ack","t",1.5])", R"(["ack",7,1])", R"(["received"])",
                            R"(["received",1])", R"(["drawn","t"])", R"(["drawn","t",1])", R"(["flushed",1])",
                            R"(["hello","secret"])"})
    EXPECT_TRUE(std::holds_alternative<PageMessageError>(decode_page_message(wrong))) << wrong;
}

// A link on its own thread, and what its handlers saw, read from the test's thread.
class PageLinkTest : public ::testing::Test {
 protected:
  // Handlers run on the link's thread, so each one only appends a line through record(); the call
  // handler also answers at once, so the page gets "answered <id>" back.
  PageLinkTest() {
    application();
    PageLink::Handlers handlers;
    handlers.call = [this](PageCall call, CommandAnswer answer) {
      record("call " + call.name + " " + call.arguments.dump());
      answer.resolve(Json("answered " + call.id));
    };
    handlers.acknowledge = [this](const PageAcknowledgement& ack) {
      record("ack " + ack.terminal_id + " " + std::to_string(ack.characters));
    };
    handlers.received = [this](const PageReceipt& receipt) { record("received " + std::to_string(receipt.characters)); };
    handlers.connection = [this](bool connected) { record(connected ? "connected" : "gone"); };
    // Only a client that offers the protocol built from this same secret is admitted.
    link_ = std::make_unique<PageLink>(secret, std::move(handlers));
    // start() gives either a port or an error text; on failure port_ stays 0, and the test's
    // clients cannot connect.
    auto port = link_->start();
    EXPECT_TRUE(port) << (port ? "" : port.error());
    if (port) port_ = *port;
  }

  // The link's thread stops first: it may still be telling of a client the test let go.
  ~PageLinkTest() override { link_.reset(); }

  // The mutex guards seen_, because handlers write from the link's thread while the test reads
  // from its own.
  void record(std::string line) {
    std::lock_guard lock(mutex_);
    seen_.push_back(std::move(line));
  }
  // A copy is returned, so the caller reads it without holding the lock while the link keeps
  // recording.
  std::vector<std::string> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // Pumps events until the line has been recorded; it gives false after spin_until's ten-second
  // default.
  bool saw(const std::string& line) {
    return spin_until([&] {
      auto lines = seen();
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
  }

  // A client that offers `protocols` and keeps every message it gets.
  struct Client {
    // The socket belongs to the test's thread, so its signals fire only while the test pumps
    // events.
    QWebSocket socket;
    std::vector<std::string> messages;
    bool open = false;
    bool closed = false;
    // A real page offers the link protocol and then the secret protocol; tests pass other lists to
    // be refused.
    Client(std::uint16_t port, const QStringList& protocols) {
      QObject::connect(&socket, &QWebSocket::connected, [this] { open = true; });
      // Binary and text frames are both kept, so the tests do not depend on which kind the link
      // sends.
      QObject::connect(&socket, &QWebSocket::binaryMessageReceived,
                       [this](const QByteArray& message) { messages.push_back(message.toStdString()); });
      QObject::connect(&socket, &QWebSocket::textMessageReceived,
                       [this](const QString& message) { messages.push_back(message.toStdString()); });
      QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
      QWebSocketHandshakeOptions options;
      options.setSubprotocols(protocols);
      socket.open(QUrl(QString("ws://127.0.0.1:%1/").arg(port)), options);
    }
  };

  // The pair a real page offers: the link's protocol name and the protocol built from the
  // fixture's secret.
  QStringList page_protocols() const {
    return {QString::fromUtf8(page_link_protocol.data(), page_link_protocol.size()),
            QString::fromStdString(page_link_secret_protocol(secret))};
  }

  // Shared by the link and page_protocols(), so the admitted client matches; the refusal test
  // makes a wrong secret by appending "0".
  const std::string secret = "271828182845904523536028747135266249";
  std::unique_ptr<PageLink> link_;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> seen_;
};

TEST_F(PageLinkTest, AnAdmittedPageGetsWhatIsPostedInOrderAndItsCallsAnsweredAfterIt) {
  Client page(port_, page_protocols());
  // The server-side handler may run before the client's own connected signal is handled, so both
  // are awaited before anything is sent.
  ASSERT_TRUE(saw("connected"));
  ASSERT_TRUE(spin_until([&] { return page.open; }));
  // Posting from another thread shows that post_event may be called off the link's thread and
  // still keeps the order of posting.
  std::thread emitter([this] {
    for (int i = 0; i < 100; ++i) link_->post_event("pty-output", R"({"id":"t","data":")" + std::to_string(i) + "\"}");
  });
  emitter.join();
  // Sent only after all 100 events were posted, so the answer must reach the page after all of
  // them.
  page.socket.sendTextMessage(R"(["call","s:1","read_note",{"nodeId":"n"}])");
  page.socket.sendTextMessage(R"(["ack","t",290])");
  page.socket.sendTextMessage(R"(["received",190,4000])");
  // Handlers record in arrival order, so once the receipt is seen the call and the ack were
  // handled too.
  ASSERT_TRUE(saw("received 190"));
  Json items = Json::array();
  // A message may hold several items; all batches are flattened, and the wait ends when the last
  // item is the answer, which follows every event.
  ASSERT_TRUE(spin_until([&] {
    items = Json::array();
    for (const auto& message : page.messages)
      for (const auto& item : Json::parse(message)) items.push_back(item);
    return !items.empty() && items.back()[0] == "answer";
  }));
  // 100 events plus the one answer: nothing else reaches the page.
  ASSERT_EQ(items.size(), 101u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(items[i][2]["data"], std::to_string(i));
  EXPECT_EQ(items[100], Json::parse(R"(["answer","s:1",true,"answered s:1"])"));
  // The ack and the receipt reach their handlers but send nothing back to the page.
  EXPECT_EQ(seen(), (std::vector<std::string>{"connected", R"(call read_note {"nodeId":"n"})", "ack t 290", "received 190"}));
}

TEST_F(PageLinkTest, AClientWithoutTheSecretGetsNothingAndIsClosed) {
  // Refused offers: none at all, the link protocol without a secret, a malformed secret, and the
  // secret protocol of a different secret.
  const QStringList refused[] = {{}, {"nalvo-link"}, {"nalvo-link", "nalvo-secret-1234"},
                                 {"nalvo-link", QString::fromStdString(page_link_secret_protocol(secret + "0"))}};
  for (const QStringList& protocols : refused) {
    Client intruder(port_, protocols);
    ASSERT_TRUE(spin_until([&] { return intruder.closed; })) << protocols.join(',').toStdString();
    // Posted after the intruder is closed, then 50 ms of events are run, to show nothing posted
    // reaches a refused client.
    link_->post_event("note-changed", "{}");
    spin_until([] { return false; }, 50ms);
    EXPECT_TRUE(intruder.messages.empty());
  }
  // No handler ran, so a refused client never counted as connected.
  EXPECT_TRUE(seen().empty());
}

TEST_F(PageLinkTest, ANewerPageReplacesTheOlderAndOnlyItHearsWhatFollows) {
  Client older(port_, page_protocols());
  ASSERT_TRUE(saw("connected"));
  Client newer(port_, page_protocols());
  // Admitting the newer page closes the older one.
  ASSERT_TRUE(spin_until([&] { return older.closed; }));
  link_->post_event("note-changed", R"({"n":1})");
  ASSERT_TRUE(spin_until([&] { return !newer.messages.empty(); }));
  // Only the newer page got the event posted after the replacement.
  EXPECT_TRUE(older.messages.empty());
  ASSERT_TRUE(spin_until([&] { return newer.open; }));
  newer.socket.close();
  EXPECT_TRUE(saw("gone"));
  // Two pages were admitted but a single "gone" is recorded, and it was awaited only after the
  // newer page closed.
  EXPECT_EQ(seen(), (std::vector<std::string>{"connected", "connected", "gone"}));
}

}  // namespace
}  // namespace nalvo::app
