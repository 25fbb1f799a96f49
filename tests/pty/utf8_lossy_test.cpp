// Lossy UTF-8 decoding: valid text kept, each broken sequence one U+FFFD.
#include "pty/utf8_lossy.hpp"

#include <gtest/gtest.h>

namespace nalvo::pty {
namespace {

// R holds the three bytes that the decoder puts in place of each broken sequence, so the expected
// texts below count replacements by how many times R appears.
const std::string R = "\xEF\xBF\xBD";

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpartOnce) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // A broken sequence is cut where it stops being a valid prefix: "\xE2\x82x" gives one R because
  // E2 82 could still start a three-byte character until the "x" arrives, while "\xC0\x80" gives
  // two because C0 can start nothing and 80 is then a lone continuation byte.
  const Case cases[] = {
      {"ascii", "plain text 0123456789 with a longer run", "plain text 0123456789 with a longer run"},
      {"valid multibyte", "ol\xC3\xA1 \xE2\x82\xAC \xF0\x9F\x98\x80", "ol\xC3\xA1 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"truncated at end", "ab\xE2\x82", "ab" + R},
      {"truncated then ascii", "\xE2\x82x", R + "x"},
      {"lone continuation", "\x80\xBF", R + R},
      {"overlong two-byte", "\xC0\x80", R + R},
      {"overlong three-byte", "\xE0\x80\x80", R + R + R},
      {"surrogate", "\xED\xA0\x80", R + R + R},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"bytes F5 and FF", "\xF5\xFF", R + R},
      {"four-byte cut short", "\xF0\x9F\x98" "a", R + "a"},
      {"split character tail", "\xAC\r\n", R + "\r\n"},
      {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  // Every case is checked, and a mismatch names its case.
  for (const Case& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text) << c.name;
}

}  // namespace
}  // namespace nalvo::pty
