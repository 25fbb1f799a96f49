// Output credit: a pump waits while the page owes it too much or too much is on the way, and only then;
// a page that goes away, or a closed session, never leaves a pump waiting. With a real terminal, a page
// that takes nothing in holds the program back, and the program goes on once the page catches up.
#include "pty/output_credit.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "pty/session_commands.hpp"
#include "pty/live_pumps.hpp"
#include "pty/output_pump.hpp"

#include "pty_fixture.hpp"

namespace nalvo::pty::testing {
namespace {

// A pump's spend on a thread of its own, so the test can see whether it waits.
class Spending {
 public:
  Spending(std::shared_ptr<TerminalCredit> credit, std::uint64_t units)
      : done_(std::async(std::launch::async, [credit, units] { credit->spend(units); })) {}
  // Whether the spend is still waiting after a short look: a wait that should end is given long to end.
  bool waiting(std::chrono::milliseconds look = 100ms) { return done_.wait_for(look) == std::future_status::timeout; }
  bool ends() { return done_.wait_for(10s) == std::future_status::ready; }

 private:
  std::future<void> done_;
};

constexpr std::uint64_t over_high = output_high_mark + 1;

// The page receiving everything at once, so only what it owes can hold a pump.
class ReceivingPage {
 public:
  explicit ReceivingPage(OutputCredits& credits)
      : thread_([this, &credits] {
          while (!stop_) {
            credits.received(output_high_mark * 100);
            std::this_thread::sleep_for(1ms);
          }
        }) {}
  ~ReceivingPage() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(OutputCredit, APumpWaitsOnlyWhilePacedAndOwedPastTheHighMark) {
  struct Case {
    const char* name;
    bool paced;
    std::vector<std::uint64_t> spends;  // the last one is the spend under test
    bool waits;
  };
  const Case cases[] = {
      {"no page: never", false, {10 * output_high_mark}, false},
      {"up to the high mark", true, {output_high_mark}, false},
      {"past the high mark", true, {over_high}, true},
      {"past it in steps", true, {output_high_mark, 1}, true},
  };
  for (const Case& c : cases) {
    OutputCredits credits;
    credits.set_paced(c.paced);
    credits.set_drawn("t-1", true);
    ReceivingPage page(credits);
    auto credit = credits.open("t-1");
    std::uint64_t total = 0;
    for (std::size_t at = 0; at + 1 < c.spends.size(); ++at) {
      ASSERT_TRUE(Spending(credit, c.spends[at]).ends()) << c.name;
      total += c.spends[at];
    }
    Spending spend(credit, c.spends.back());
    EXPECT_EQ(spend.waiting(), c.waits) << c.name;
    credits.acknowledge("t-1", total + c.spends.back());
    EXPECT_TRUE(spend.ends()) << c.name;
  }
}

TEST(OutputCredit, AWaitingPumpReadsAgainOnlyBelowTheLowMark) {
  OutputCredits credits;
  credits.set_paced(true);
  credits.set_drawn("t-1", true);
  auto credit = credits.open("t-1");
  ReceivingPage page(credits);
  Spending spend(credit, over_high);
  ASSERT_TRUE(spend.waiting());
  credits.acknowledge("t-1", over_high - output_low_mark);  // still owed: exactly the low mark
  EXPECT_TRUE(spend.waiting());
  credits.acknowledge("t-other", output_high_mark);  // another terminal's acknowledgement changes nothing
  EXPECT_TRUE(spend.waiting());
  credits.acknowledge("t-1", 1);
  EXPECT_TRUE(spend.ends());
}

TEST(OutputCredit, APumpWaitsWhileTooMuchOfAllTerminalsIsOnTheWay) {
  OutputCredits credits;
  credits.set_paced(true);
  credits.set_drawn("t-2", true);
  auto first = credits.open("t-1");  // not drawn: what it sends fills the way all the same
  auto second = credits.open("t-2");
  Spending(first, output_transport_window).ends();
  Spending spend(second, 1);
  EXPECT_TRUE(spend.waiting());
  credits.received(1);
  EXPECT_TRUE(spend.ends());
}

TEST(OutputCredit, APageGoneAClosedSessionOrANewPageReleaseAWaitingPump) {
  struct Case {
    const char* name;
    void (*release)(OutputCredits& credits, TerminalCredit& credit);
  };
  const Case cases[] = {
      {"the page went away", [](OutputCredits& credits, TerminalCredit&) { credits.set_paced(false); }},
      {"the session closed", [](OutputCredits&, TerminalCredit& credit) { credit.close(); }},
      {"a new page came", [](OutputCredits& credits, TerminalCredit&) { credits.set_paced(true); }},
      {"the page stopped drawing it", [](OutputCredits& credits, TerminalCredit&) { credits.set_drawn("t-1", false); }},
  };
  for (const Case& c : cases) {
    OutputCredits credits;
    credits.set_paced(true);
    credits.set_drawn("t-1", true);
    auto credit = credits.open("t-1");
    Spending spend(credit, over_high);
    ASSERT_TRUE(spend.waiting()) << c.name;
    c.release(credits, *credit);
    EXPECT_TRUE(spend.ends()) << c.name;
  }
  // What a page that went away was sent is owed to nobody: the next page starts from nothing.
  OutputCredits credits;
  credits.set_paced(true);
  credits.set_drawn("t-1", true);
  ReceivingPage page(credits);
  auto credit = credits.open("t-1");
  ASSERT_TRUE(Spending(credit, output_high_mark).ends());
  credits.set_paced(true);
  credits.set_drawn("t-1", true);
  EXPECT_FALSE(Spending(credit, output_high_mark).waiting());
}

TEST(OutputCredit, AcknowledgementsGoToTheNewestSessionOfAnIdAndOutliveAnOlderOne) {
  OutputCredits credits;
  credits.set_paced(true);
  credits.set_drawn("t-1", true);
  auto older = credits.open("t-1");
  auto newer = credits.open("t-1");
  older.reset();  // the older session's pump ended: the id still reaches the newer one
  ReceivingPage page(credits);
  Spending spend(newer, over_high);
  ASSERT_TRUE(spend.waiting());
  credits.acknowledge("t-1", over_high);
  EXPECT_TRUE(spend.ends());
  credits.acknowledge("t-unknown", 5);  // ignored
}

// A terminal the page does not draw (another workspace's, out of sight) never waits: its output goes while
// the way has room and stays in the ring only past the bound, one notice per run of it; a new page
// draws nothing until it says so.
TEST(OutputCredit, ATerminalThePageDoesNotDrawNeverWaitsAndPastTheBoundIsKeptBack) {
  using Admission = TerminalCredit::Admission;
  OutputCredits credits;
  credits.set_paced(true);
  auto credit = credits.open("t-away");
  EXPECT_FALSE(Spending(credit, 10 * output_high_mark).waiting());  // neither owed nor the full way holds it
  credits.received(10 * output_high_mark);
  ASSERT_EQ(credit->admit(undrawn_transport_limit), Admission::send);
  credit->spend(undrawn_transport_limit);
  EXPECT_EQ(credit->admit(1), Admission::skip_first);
  EXPECT_EQ(credit->admit(1), Admission::skip);
  credits.set_drawn("t-away", true);  // drawn output is always sent, and paced instead
  EXPECT_EQ(credit->admit(1), Admission::send);
  credits.set_drawn("t-away", false);
  EXPECT_EQ(credit->admit(1), Admission::skip_first);
  credits.received(1);
  EXPECT_EQ(credit->admit(1), Admission::skip);  // room for a scrap, not yet for sending again
  credits.received(undrawn_transport_limit / 2);
  EXPECT_EQ(credit->admit(1), Admission::send);
  credits.set_drawn("t-away", true);
  credits.set_paced(true);  // a new page
  EXPECT_FALSE(Spending(credit, 10 * output_high_mark).waiting());
}

// A terminal whose program prints far more than the high mark, then a line of its own.
class PacedPumpTest : public PtyTest {
 protected:
  PacedPumpTest() {
    state.credits.set_paced(true);
    for (const char* drawn : {"t-flood", "t-held"}) state.credits.set_drawn(drawn, true);
  }

  // Characters of `id`'s output in the events so far, all of them counted as received by the page.
  std::uint64_t received_all(const std::string& id) {
    std::uint64_t characters = 0;
    for (const auto& event : sink.events_named("pty-output")) {
      if (event.payload["id"] != id) continue;
      characters += utf16_length(event.payload["data"].get<std::string>());
    }
    state.credits.received(characters - received_);
    received_ = characters;
    return characters;
  }

  static std::uint64_t utf16_length(const std::string& text) {
    std::uint64_t units = 0;
    for (unsigned char byte : text) {
      if ((byte & 0xC0) != 0x80) ++units;  // a character's first byte
      if (byte >= 0xF0) ++units;            // and a surrogate pair's second unit
    }
    return units;
  }

  // The output's length once it has stopped growing (the pump is held).
  std::uint64_t held_length(const std::string& id) {
    std::uint64_t seen = received_all(id);
    for (int still = 0; still < 5;) {
      std::this_thread::sleep_for(60ms);
      std::uint64_t now = received_all(id);
      still = now == seen ? still + 1 : 0;
      seen = now;
    }
    return seen;
  }

  std::uint64_t received_ = 0;
  std::uint64_t acknowledged_ = 0;
};

TEST_F(PacedPumpTest, APageThatTakesNothingInHoldsTheProgramAtTheHighMarkUntilItCatchesUp) {
  ASSERT_TRUE(start("t-flood", "head -c 3000000 /dev/zero | tr '\\0' 'y'; printf '\\nEND-%s\\n' flood"));
  std::uint64_t held = held_length("t-flood");
  EXPECT_GT(held, output_high_mark);
  EXPECT_LE(held, output_high_mark + 4096);
  EXPECT_EQ(output_of("t-flood").find("END-flood"), std::string::npos);
  // The page catches up with everything it was sent, as it goes: the program runs to its end.
  bool ended = poll_until([&] {
    std::uint64_t sent = received_all("t-flood");
    state.credits.acknowledge("t-flood", sent - acknowledged_);
    acknowledged_ = sent;
    return output_of("t-flood").find("END-flood") != std::string::npos;
  }, 60s);
  EXPECT_TRUE(ended);
}

// A page that receives nothing holds none of the programs it does not draw: the flood runs to its end, its
// view is told once that output was kept back, and the ring has the end.
TEST_F(PacedPumpTest, APageThatReceivesNothingDoesNotHoldATerminalItDoesNotDraw) {
  ASSERT_TRUE(start("t-away", "head -c 3000000 /dev/zero | tr '\\0' 'y'; printf '\\nEND-%s\\n' away"));
  auto ring = [&] {
    auto lock = state.lock();
    return read_ring_text(*state.sessions.at("t-away").scrollback);
  };
  ASSERT_TRUE(poll_until([&] { return ring().find("END-away") != std::string::npos; }, 60s));
  EXPECT_EQ(sink.events_named(pty_output_skipped_event).size(), 1u);
  EXPECT_EQ(sink.events_named(pty_output_skipped_event).at(0).payload, (Json{{"id", "t-away"}}));
  std::uint64_t sent = 0;
  for (const auto& event : sink.events_named("pty-output"))
    if (event.payload["id"] == "t-away") sent += event.payload["data"].get<std::string>().size();
  EXPECT_LE(sent, undrawn_transport_limit + 4096 * 6);
}

// Whether process `pid` runs: not gone, and not a zombie.
bool runs(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

TEST_F(PacedPumpTest, ClosingAHeldTerminalEndsItsPumpAndItsProgram) {
  const auto pid_file = home.path() / "pid";
  ASSERT_TRUE(start("t-held", "echo $$ > '" + pid_file.string() + "'; exec yes"));
  held_length("t-held");
  std::ifstream read_pid(pid_file);
  std::string pid;
  read_pid >> pid;
  ASSERT_TRUE(runs(pid));
  ASSERT_TRUE(close_pty(state, "t-held"));
  EXPECT_TRUE(poll_until([&] { return !runs(pid); }, 20s));
  EXPECT_TRUE(wait_for_output_pumps(20s));
}

}  // namespace
}  // namespace nalvo::pty::testing
