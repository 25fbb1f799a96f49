// deliver_to_terminals: the count, the carriage return after the pause, and the bounded write.
#include "pty/deliver.hpp"
#include "pty/session_commands.hpp"

#include <gtest/gtest.h>

#include <future>

#include "pty_fixture.hpp"

namespace nalvo::pty::testing {
namespace {

using DeliverTest = PtyTest;

TEST_F(DeliverTest, NoSessionsMeansNothingWritten) {
  EXPECT_EQ(deliver_to_terminals(state, {"ghost-1", "ghost-2"}, "hello"), 0u);
  EXPECT_EQ(deliver_to_terminals(state, {}, "hello"), 0u);
}

TEST_F(DeliverTest, TextIsSubmittedByTheCarriageReturnThatFollows) {
  ASSERT_TRUE(start("t-one"));
  ASSERT_TRUE(start("t-two"));
  // Only the carriage return makes the shell run the line: its output proves it arrived.
  std::uint32_t count = deliver_to_terminals(state, {"t-one", "ghost", "t-two"}, "printf 'got-%s\\n' $((4+5))");
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(wait_output("t-one", "got-9\r\n"));
  EXPECT_TRUE(wait_output("t-two", "got-9\r\n"));
}

TEST_F(DeliverTest, IdListedTwiceGetsTheTextTwiceAndCountsTwice) {
  ASSERT_TRUE(start("t-twice"));
  EXPECT_EQ(deliver_to_terminals(state, {"t-twice", "t-twice"}, "echo ab$((1+2)) "), 2u);
  // Text, text, carriage return, carriage return: one command line holding both copies.
  EXPECT_TRUE(wait_output("t-twice", "ab3 echo ab3\r\n"));
}

TEST_F(DeliverTest, TextWithLineFeedsIsWrittenUnchanged) {
  ASSERT_TRUE(start("t-lines", "stty raw -echo; printf 'ready-%s\\n' $((3+3)); head -c 4 | od -An -c"));
  ASSERT_TRUE(wait_output("t-lines", "ready-6"));
  EXPECT_EQ(deliver_to_terminals(state, {"t-lines"}, "a\nb"), 1u);
  // od shows the four bytes that arrived: the text as given, then the carriage return.
  EXPECT_TRUE(wait_output("t-lines", "a  \\n   b  \\r"));
}

TEST_F(DeliverTest, TerminalThatDoesNotReadDoesNotStopDeliveryToTheNext) {
  ASSERT_TRUE(start("t-stuck", "stty raw -echo; printf 'raw-%s\\n' $((1+1)); sleep 60"));
  ASSERT_TRUE(start("t-reader", "stty raw -echo; printf 'cat-%s\\n' $((2+2)); cat > /dev/null"));
  ASSERT_TRUE(wait_output("t-stuck", "raw-2"));
  ASSERT_TRUE(wait_output("t-reader", "cat-4"));
  std::string large(1 << 20, 'y');
  EXPECT_EQ(deliver_to_terminals(state, {"t-stuck", "t-reader"}, large), 1u);
}

// The stuck terminal reads only once the gate opens, which the test does only after the others
// got their input: had anything waited for the stuck one, its bounded wait would have run out.
TEST_F(DeliverTest, TerminalThatDoesNotReadHoldsUpNoOtherTerminal) {
  auto gate = home.path() / "gate";
  ASSERT_TRUE(start_gated("t-stuck", gate));
  ASSERT_TRUE(start_echo("t-next"));
  ASSERT_TRUE(start_echo("t-typed"));

  auto delivered = std::async(std::launch::async, [&] {
    return deliver_to_terminals(state, {"t-stuck", "t-next"}, "MARK" + std::string(64 * 1024, 'm'));
  });
  ASSERT_TRUE(wait_output("t-next", "MARK"));
  ASSERT_TRUE(write_pty(state, "t-typed", "ping"));
  ASSERT_TRUE(wait_output("t-typed", "ping"));
  nalvo::testing::write_file(gate, "");
  EXPECT_EQ(delivered.get(), 2u);
}

}  // namespace
}  // namespace nalvo::pty::testing
