// One terminal's waiting deliveries: when they wait, their order, their bounds, and the close.
#include "pty/terminal_screen.hpp"

#include <gtest/gtest.h>

#include "support/recording_sink.hpp"

namespace nalvo::pty::testing {
namespace {

// A question followed by a numbered menu, which the screen counts as asking; kAnswered clears and
// homes the screen so the question is gone.
constexpr const char* kQuestion = "Do you want to proceed?\r\n\xe2\x9d\xaf 1. Yes\r\n  2. No\r\n";
constexpr const char* kAnswered = "\x1b[2J\x1b[Hrunning the command\r\n";

class TerminalScreenTest : public ::testing::Test {
 protected:
  nalvo::testing::RecordingSink sink;
  // A 24 by 80 screen whose notices go to the recording sink.
  TerminalScreen screen{"t-1", 24, 80, sink};
};

// Nothing asks, so the first delivery is typed, and with the second argument true it is shown
// instead; once the output turns on bracketed paste, a typed delivery is marked bracketed.
TEST_F(TerminalScreenTest, TypedWhenNothingAsksShownAtTheShellPrompt) {
  EXPECT_EQ(screen.admit("a", false).admission, Admission::type);
  EXPECT_EQ(screen.admit("a", true).admission, Admission::show);
  screen.feed("\x1b[?2004h");
  AdmissionResult typed = screen.admit("a", false);
  EXPECT_TRUE(typed.bracketed);
}

// Nothing is released while the question stays on screen; after it is cleared, held deliveries
// come out first in, first out, and `bracketed` reflects the mode in force at release, not at
// admission.
TEST_F(TerminalScreenTest, WaitsInOrderWhileTheScreenAsksAndGoesOnceItIsAnswered) {
  screen.feed(kQuestion);
  AdmissionResult first = screen.admit("one", false);
  EXPECT_EQ(first.admission, Admission::held);
  EXPECT_EQ(first.question, "Do you want to proceed?");
  bool bracketed = false;
  EXPECT_FALSE(screen.take_released(false, bracketed));
  screen.feed(kAnswered);
  // A new delivery queues behind the waiting one even though nothing asks any more.
  EXPECT_EQ(screen.admit("two", false).admission, Admission::held);
  screen.feed("\x1b[?2004h");
  EXPECT_EQ(screen.take_released(false, bracketed), "one");
  EXPECT_TRUE(bracketed);
  EXPECT_EQ(screen.take_released(false, bracketed), "two");
  EXPECT_FALSE(screen.take_released(false, bracketed));
  EXPECT_EQ(screen.admit("three", false).admission, Admission::type);
}

// Both bounds are inclusive: max_held_bytes - 1 bytes plus "xy" would go one past and is refused,
// while "x" reaches the limit exactly and is held; a refusal adds nothing to the count.
TEST_F(TerminalScreenTest, RefusedPastTheCountOrTheBytes) {
  screen.feed(kQuestion);
  for (std::size_t i = 0; i < max_held_deliveries; ++i) ASSERT_EQ(screen.admit("m", false).admission, Admission::held);
  EXPECT_EQ(screen.admit("m", false).admission, Admission::refused);
  EXPECT_EQ(screen.held_count(), max_held_deliveries);

  TerminalScreen other("t-2", 24, 80, sink);
  other.feed(kQuestion);
  EXPECT_EQ(other.admit(std::string(max_held_bytes - 1, 'x'), false).admission, Admission::held);
  EXPECT_EQ(other.admit("xy", false).admission, Admission::refused);
  EXPECT_EQ(other.admit("x", false).admission, Admission::held);
}

// After close, held deliveries are dropped and later ones are refused.
TEST_F(TerminalScreenTest, ClosingDropsWhatWaits) {
  screen.feed(kQuestion);
  ASSERT_EQ(screen.admit("one", false).admission, Admission::held);
  screen.close();
  EXPECT_EQ(screen.held_count(), 0u);
  EXPECT_EQ(screen.admit("two", false).admission, Admission::refused);
}

// Quiet is due only once screen_quiet_time has passed since the last output, and judging clears it
// until more output arrives.
TEST_F(TerminalScreenTest, JudgedOncePerQuietSpellAndToldOncePerOutput) {
  screen.feed(kQuestion);
  auto later = std::chrono::steady_clock::now() + screen_quiet_time + std::chrono::seconds(1);
  EXPECT_FALSE(screen.quiet_due(std::chrono::steady_clock::now() - std::chrono::seconds(1)));
  EXPECT_TRUE(screen.quiet_due(later));
  EXPECT_TRUE(screen.judge(false).newly_asking);
  EXPECT_FALSE(screen.quiet_due(later));
  // The same question drawn again after output counts again: the page cleared its mark on output.
  screen.feed(kQuestion);
  EXPECT_TRUE(screen.judge(false).newly_asking);
  EXPECT_FALSE(screen.judge(false).newly_asking);
  // The program exited to the shell, its question still on the screen: no mark.
  screen.feed("$ ");
  // With the true argument, as after the program has exited to the shell, the question still on
  // screen raises no mark.
  EXPECT_FALSE(screen.judge(true).newly_asking);
}

}  // namespace
}  // namespace nalvo::pty::testing
