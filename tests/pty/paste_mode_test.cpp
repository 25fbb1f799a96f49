// The bracketed-paste tracker over a terminal's output, and the bytes of a paste.
#include "pty/paste_mode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nalvo::pty::testing {
namespace {

// The chunks are fed in order to one tracker, as successive reads of a terminal's output, and
// bracketed is the mode expected after the last chunk.
struct TrackCase {
  const char* name;
  std::vector<std::string> chunks;
  bool bracketed;
};

// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const TrackCase& c, std::ostream* out) { *out << c.name; }

// Split sequences must still count, 2004 counts only as a whole number in a private list, and
// another escape, a full reset or a query either restarts or clears the mode.
const TrackCase kTrackCases[] = {
    {"nothing asked", {"hello \x1b[31mred\x1b[0m"}, false},
    {"set", {"\x1b[?2004h"}, true},
    {"set then reset", {"\x1b[?2004h", "x", "\x1b[?2004l"}, false},
    {"split inside the number", {"ab\x1b[?20", "04h"}, true},
    {"split after the escape", {"\x1b", "[?2004h"}, true},
    {"split before the final", {"\x1b[?2004", "h"}, true},
    {"one byte at a time", {"\x1b", "[", "?", "2", "0", "0", "4", "h"}, true},
    {"in a list of modes", {"\x1b[?1049;2004;25h"}, true},
    {"reset in a list", {"\x1b[?2004h\x1b[?25;2004l"}, false},
    {"other private modes", {"\x1b[?1049h\x1b[?20041h\x1b[?204h"}, false},
    {"not private", {"\x1b[2004h"}, false},
    {"interrupted by another escape", {"\x1b[?20\x1b[?2004h"}, true},
    {"full reset clears it", {"\x1b[?2004h", "\x1b", "c"}, false},
    {"answered query is not a set", {"\x1b[?2004$p"}, false},
};

class TrackTest : public ::testing::TestWithParam<TrackCase> {};

TEST_P(TrackTest, FollowsTheMode) {
  PasteModeTracker tracker;
  for (const std::string& chunk : GetParam().chunks) tracker.feed(chunk);
  EXPECT_EQ(tracker.bracketed(), GetParam().bracketed);
}

INSTANTIATE_TEST_SUITE_P(Outputs, TrackTest, ::testing::ValuesIn(kTrackCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // Test names may only hold letters, digits and underscores, so "split
                           // after the escape" becomes split_after_the_escape.
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// When bracketed mode is not asked for, the text passes through unchanged, markers included.
TEST(PastedTextTest, PlainWhenNotAsked) { EXPECT_EQ(pasted_text("a\nb \x1b[201~", false), "a\nb \x1b[201~"); }

TEST(PastedTextTest, MarkersAroundAndNoneInside) {
  EXPECT_EQ(pasted_text("line 1\nline 2", true), "\x1b[200~line 1\nline 2\x1b[201~");
  // An end marker inside would end the paste early and type the rest; one rebuilt from halves too.
  EXPECT_EQ(pasted_text("a\x1b[201~rm -rf x\x1b[200~b", true), "\x1b[200~arm -rf xb\x1b[201~");
  // Removing the inner end marker leaves the prefix and "1~" joined into a new end marker, which
  // must also go, so only "run" stays inside.
  EXPECT_EQ(pasted_text("\x1b[20\x1b[201~1~run", true), "\x1b[200~run\x1b[201~");
}

}  // namespace
}  // namespace nalvo::pty::testing
