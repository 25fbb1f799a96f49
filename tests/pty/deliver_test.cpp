// deliver_to_terminals: the count, the carriage return after the pause, the bounded write, the paste
// markers, the shell prompt that is shown and not typed at, and the question that holds a delivery.
#include "pty/deliver.hpp"
#include "pty/session_commands.hpp"

#include <gtest/gtest.h>

#include <future>

#include "pty_fixture.hpp"

namespace nalvo::pty::testing {
namespace {

using DeliverTest = PtyTest;

// A program in the foreground that runs each line it reads, as a line-reading agent would take it.
constexpr const char* kLineRunner = "sh -c 'printf \"runner-%s\\n\" up; while read -r l; do eval \"$l\"; done'";

TEST_F(DeliverTest, NoSessionsMeansNothingWritten) {
  EXPECT_EQ(deliver_to_terminals(state, {"ghost-1", "ghost-2"}, "hello").sent, 0u);
  EXPECT_EQ(deliver_to_terminals(state, {}, "hello").sent, 0u);
}

TEST_F(DeliverTest, TextIsSubmittedByTheCarriageReturnThatFollows) {
  ASSERT_TRUE(start("t-one", kLineRunner));
  ASSERT_TRUE(start("t-two", kLineRunner));
  ASSERT_TRUE(wait_output("t-one", "runner-up"));
  ASSERT_TRUE(wait_output("t-two", "runner-up"));
  // Only the carriage return makes the shell run the line: its output proves it arrived.
  std::uint32_t count = deliver_to_terminals(state, {"t-one", "ghost", "t-two"}, "printf 'got-%s\\n' $((4+5))").sent;
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(wait_output("t-one", "got-9\r\n"));
  EXPECT_TRUE(wait_output("t-two", "got-9\r\n"));
}

TEST_F(DeliverTest, IdListedTwiceGetsTheTextTwiceAndCountsTwice) {
  ASSERT_TRUE(start("t-twice", kLineRunner));
  ASSERT_TRUE(wait_output("t-twice", "runner-up"));
  EXPECT_EQ(deliver_to_terminals(state, {"t-twice", "t-twice"}, "echo ab$((1+2)) ").sent, 2u);
  // Text, text, carriage return, carriage return: one command line holding both copies.
  EXPECT_TRUE(wait_output("t-twice", "ab3 echo ab3\r\n"));
}

TEST_F(DeliverTest, TextWithLineFeedsIsWrittenUnchanged) {
  ASSERT_TRUE(start_ready("t-lines", "head -c 4 | od -An -c"));
  EXPECT_EQ(deliver_to_terminals(state, {"t-lines"}, "a\nb").sent, 1u);
  // od shows the four bytes that arrived: the text as given, then the carriage return.
  EXPECT_TRUE(wait_output("t-lines", "a  \\n   b  \\r"));
}

TEST_F(DeliverTest, TerminalThatDoesNotReadDoesNotStopDeliveryToTheNext) {
  ASSERT_TRUE(start("t-stuck", "stty raw -echo; printf 'raw-%s\\n' $((1+1)); sleep 60"));
  ASSERT_TRUE(start("t-reader", "stty raw -echo; printf 'cat-%s\\n' $((2+2)); cat > /dev/null"));
  ASSERT_TRUE(wait_output("t-stuck", "raw-2"));
  ASSERT_TRUE(wait_output("t-reader", "cat-4"));
  std::string large(1 << 20, 'y');
  EXPECT_EQ(deliver_to_terminals(state, {"t-stuck", "t-reader"}, large).sent, 1u);
}

// The stuck terminal reads only once the gate opens, which the test does only after the others
// got their input: had anything waited for the stuck one, its bounded wait would have run out.
TEST_F(DeliverTest, TerminalThatDoesNotReadHoldsUpNoOtherTerminal) {
  auto gate = home.path() / "gate";
  ASSERT_TRUE(start_gated("t-stuck", gate));
  ASSERT_TRUE(start_echo("t-next"));
  ASSERT_TRUE(start_echo("t-typed"));

  auto delivered = std::async(std::launch::async, [&] {
    return deliver_to_terminals(state, {"t-stuck", "t-next"}, "MARK" + std::string(64 * 1024, 'm')).sent;
  });
  ASSERT_TRUE(wait_output("t-next", "MARK"));
  ASSERT_TRUE(write_pty(state, "t-typed", "ping"));
  ASSERT_TRUE(wait_output("t-typed", "ping"));
  nalvo::testing::write_file(gate, "");
  EXPECT_EQ(delivered.get(), 2u);
}

TEST_F(DeliverTest, PasteMarkersOnlyOnceTheProgramAskedForThem) {
  ASSERT_TRUE(start_ready("t-paste", "printf '\\033[?20'; printf '04h'; head -c 15 | od -An -c"));
  ASSERT_TRUE(poll_until([&] { return screen_of("t-paste")->bracketed_paste(); }));
  EXPECT_EQ(deliver_to_terminals(state, {"t-paste"}, "hi").sent, 1u);
  // The text between the markers, then the carriage return on its own.
  EXPECT_TRUE(wait_output("t-paste", "033   [   2   0   0   ~   h   i 033   [   2   0   1   ~  \\r"));
}

TEST_F(DeliverTest, ShellAtItsPromptIsShownTheMessageNotTyped) {
  ASSERT_TRUE(start("t-shell"));
  ASSERT_TRUE(write_pty(state, "t-shell", "echo prompt-$((1+1))\r"));
  ASSERT_TRUE(wait_output("t-shell", "prompt-2"));
  auto made = home.path() / "made-by-message";
  DeliveryReport report = deliver_to_terminals(state, {"t-shell"}, "[nalvo] Reply from \"B\":\n\ntouch '" + made.string() + "'\n`id`\x1b[31m");
  EXPECT_EQ(report.sent, 0u);
  EXPECT_EQ(report.shown, std::vector<std::string>{"t-shell"});
  ASSERT_TRUE(wait_output("t-shell", "mensagem mostrada aqui, não digitada"));
  // Typed, the shell would have run the line by now: what it runs next shows it ran nothing before.
  ASSERT_TRUE(write_pty(state, "t-shell", "echo after-$((2+2))\r"));
  ASSERT_TRUE(wait_output("t-shell", "after-4"));
  EXPECT_FALSE(std::filesystem::exists(made));
  EXPECT_EQ(output_of("t-shell").find("\x1b[31m"), std::string::npos);
  // The block stays in the scrollback for a view that re-attaches.
  auto again = start("t-shell");
  ASSERT_TRUE(again);
  EXPECT_NE(again->scrollback.find("[nalvo] Reply from \"B\":\r\n\r\ntouch"), std::string::npos);
}

TEST_F(DeliverTest, ProgramInTheForegroundIsTypedIntoEvenWhenStartedFromTheShell) {
  ASSERT_TRUE(start("t-job", kLineRunner));
  ASSERT_TRUE(wait_output("t-job", "runner-up"));
  DeliveryReport report = deliver_to_terminals(state, {"t-job"}, "echo typed-$((3+4))");
  EXPECT_EQ(report.sent, 1u);
  EXPECT_TRUE(report.shown.empty());
  EXPECT_TRUE(wait_output("t-job", "typed-7"));
}

// The program asks, takes one byte as its user's answer, clears the question and echoes the rest.
constexpr const char* kAsker =
    "printf 'Do you want to proceed?\\r\\n\\342\\235\\257 1. Yes\\r\\n'; head -c 1 > /dev/null; "
    "printf '\\033[2J\\033[Hanswered\\r\\n'; exec cat";

TEST_F(DeliverTest, QuestionOnTheScreenHoldsDeliveriesInOrderUntilItIsAnswered) {
  ASSERT_TRUE(start_ready("t-ask", kAsker));
  ASSERT_TRUE(wait_output("t-ask", "1. Yes"));
  DeliveryReport first = deliver_to_terminals(state, {"t-ask"}, "MSG-one");
  DeliveryReport second = deliver_to_terminals(state, {"t-ask"}, "MSG-two");
  EXPECT_EQ(first.sent, 0u);
  ASSERT_EQ(first.held.size(), 1u);
  EXPECT_EQ(first.held[0].question, "Do you want to proceed?");
  ASSERT_EQ(second.held.size(), 1u);
  // The page is told the screen asks, from the back end's screen alone; a view bound again is told again.
  auto told = [](std::size_t times) {
    return [times](const auto& events) {
      std::size_t seen = 0;
      for (const auto& event : events)
        if (event.name == "pty-attention" && event.payload["id"] == "t-ask" && event.payload["attention"] == true) ++seen;
      return seen >= times;
    };
  };
  ASSERT_TRUE(sink.wait_for(told(1), 15s));
  ASSERT_TRUE(start("t-ask"));
  ASSERT_TRUE(sink.wait_for(told(2), 15s));
  // Only the user's own key answers: the held texts would have answered with their first byte.
  ASSERT_TRUE(write_pty(state, "t-ask", "1"));
  ASSERT_TRUE(wait_output("t-ask", "MSG-one\rMSG-two\r"));
  std::string output = output_of("t-ask");
  EXPECT_LT(output.find("answered"), output.find("MSG-one"));
}

TEST_F(DeliverTest, HeldDeliveriesAreDroppedWhenTheTerminalCloses) {
  ASSERT_TRUE(start_ready("t-gone", kAsker));
  ASSERT_TRUE(wait_output("t-gone", "1. Yes"));
  ASSERT_EQ(deliver_to_terminals(state, {"t-gone"}, "later").held.size(), 1u);
  auto screen = screen_of("t-gone");
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(close_pty(state, "t-gone"));
  std::string logged = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(logged.find("[deliver:t-gone] 1 mensagem(ns) em espera descartada(s): terminal fechado"), std::string::npos);
  EXPECT_EQ(screen->held_count(), 0u);
}

}  // namespace
}  // namespace nalvo::pty::testing
