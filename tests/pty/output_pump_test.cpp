// The output pump: ring before event, lossy text per chunk, intact bytes in the ring, and payload text
// that is byte for byte what the JSON writer makes of the lossy text.
#include "pty/output_pump.hpp"

#include <gtest/gtest.h>

#include <random>

#include "pty/utf8_lossy.hpp"
#include "pty_fixture.hpp"

namespace nalvo::pty::testing {
namespace {

using OutputPumpTest = PtyTest;

// The payload as it was built before the fused pass: lossy text, a JSON object, its dump.
std::string reference_payload(const std::string& id, std::string_view chunk) {
  // The yardstick for the writer: the lossy text is put into a general JSON object and dumped, and
  // every writer result below must equal this byte for byte.
  Json payload = Json::object();
  payload["id"] = id;
  payload["data"] = utf8_lossy(chunk);
  // Compact output with no indentation, non-ASCII text left as raw UTF-8 rather than escaped, and
  // any invalid UTF-8 replaced rather than thrown on.
  return payload.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The code points of valid UTF-8 text.
std::u32string utf32_of(const std::string& text) {
  std::u32string points;
  // Relies on valid UTF-8, such as the writer's lossy output: the lead byte alone sets the length,
  // and the bytes after it are read as continuations without a check.
  for (std::size_t at = 0; at < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead's payload bits: 0x3F >> 1 = 0x1F keeps five bits for a 2-byte lead,
    // 0x0F keeps four for 3 bytes, and 0x07 keeps three for 4 bytes.
    char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    // Each continuation adds six bits: lead 0xC4 gives 0x04, and with continuation 0x80 the point
    // is (0x04 << 6) | 0x00 = 0x100.
    for (int k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    points += point;
    at += static_cast<std::size_t>(length);
  }
  return points;
}

// Byte values 0 to end - 1 in ascending order; with 0x20 that is the whole control range with NUL
// first, so the result holds an embedded zero.
std::string every_byte_below(int end) {
  std::string bytes;
  for (int byte = 0; byte < end; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

// One writer serves every read of a case, yet each read is checked against a reference built from
// that read alone, so nothing may carry over between reads, not even half of a split character.
TEST(OutputPumpPayload, MatchesTheJsonWriterOverTrickyReads) {
  struct Case {
    const char* name;
    std::string id;
    std::vector<std::string> reads;  // consecutive reads of one terminal, one writer for all
  };
  // Built by length, because a literal NUL would end the C string before it began.
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"plain", "t-1", {"plain text 0123456789 with a longer run", ""}},
      {"quotes and backslashes", "t-1", {"say \"hi\" to C:\\path\\to\\\"x\"", "\\", "\""}},
      {"every control byte and DEL", "t-1", {every_byte_below(0x20) + "\x7F", "\x1B[31mred\x1B[0m\r\n"}},
      {"NUL inside and alone", "t-1", {"a" + nul + "b", nul}},
      {"line and paragraph separators", "t-1", {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c"}},
      {"valid multi-byte", "t-1", {"ol\xC3\xA1 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE2\x94\x80\xE2\x94\x82"}},
      {"character split across reads", "t-1", {"<\xE2\x82", "\xAC>\r\n", "\xF0\x9F", "\x98\x80"}},
      {"invalid bytes", "t-1", {"\x80\xBF", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\xFF", "\xFE"}},
      {"cut short before a special byte", "t-1", {"\xE2\x82\"", "\xF0\x9F\x98\\", "\xC3\n"}},
      {"escapes at every word offset", "t-1",
       {"1234567\n", "12345678\n", "123456789\"", "\t2345678", "1234567890123456\x01", "abcdefgh\x1F" "abcdefgh"}},
      {"id with quote, backslash, accent and control", "t\"1\\\xC3\xA9\x01", {"x"}},
      {"long reads get longer, then shorter", "t-1",
       {std::string(4096, '\x01'), std::string(4096, 'y'), "y\ny\n", std::string(3000, '\xC3'), "z"}},
  };
  for (const Case& c : cases) {
    PtyOutputEventWriter writer(c.id);
    for (std::size_t read = 0; read < c.reads.size(); ++read) {
      EXPECT_EQ(writer.write(c.reads[read]), reference_payload(c.id, c.reads[read])) << c.name << ", read " << read;
    }
  }
}

// Random reads of bytes that lean towards the awkward ones, through one writer, as a pump would.
TEST(OutputPumpPayload, MatchesTheJsonWriterOverRandomReads) {
  // A fixed seed draws the same 3000 reads on every run, so a failure repeats.
  std::mt19937 random(20240611);
  // Pieces that escaping and lossy decoding must handle: quote, backslash, control bytes, whole
  // multi-byte sequences, sequences cut short, and lone bytes that are not valid where they stand.
  const std::string awkward[] = {"\"", "\\", "\n", "\r", "\x1B[", std::string(1, '\0'), "\x7F", "\xE2\x80\xA8",
                                 "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x9A\x80", "\xE2\x82", "\xF0\x9F", "\x80",
                                 "\xFF", "\xC0", "\xED\xA0\x80", "abcdefgh", "y"};
  std::uniform_int_distribution<int> length(0, 600);
  // A 0 comes up one time in four and adds one random byte; otherwise an awkward piece is
  // appended.
  std::uniform_int_distribution<int> pick(0, 3);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(awkward) - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  PtyOutputEventWriter writer("t-random");
  for (int read = 0; read < 3000; ++read) {
    std::string chunk;
    const int size = length(random);
    // A piece can overshoot the drawn size, so a chunk may run a few bytes long, and a size of 0
    // gives an empty read.
    while (static_cast<int>(chunk.size()) < size) {
      if (pick(random) == 0) chunk += static_cast<char>(byte(random));
      else chunk += awkward[piece(random)];
    }
    ASSERT_EQ(writer.write(chunk), reference_payload("t-random", chunk)) << "read " << read;
  }
}

// The page acknowledges characters as its strings count them: UTF-16 code units of the text it reads back.
TEST(OutputPumpPayload, CountsTheDataAsUtf16CodeUnits) {
  struct Case {
    const char* name;
    std::string chunk;
    std::size_t units;
  };
  // Each count is the length of the decoded data, not of its JSON escapes: the first case has a,
  // quote, b, backslash, ESC, [, 0, m, CR and LF, which is 10 units; in the last, 4095 letters
  // plus one replacement give 4096.
  const Case cases[] = {
      {"ascii with escapes", "a\"b\\\x1b[0m\r\n", 10},
      {"two-, three- and four-byte characters", "\xC3\xA1\xE2\x82\xAC\xF0\x9F\x98\x80", 4},
      {"each broken sequence is one replacement", "\xE2\x82" "x\x80\xFF\xF0\x9F\x98", 5},
      {"surrogate bytes are replaced one by one", "\xED\xA0\x80", 3},
      {"a character split at the end of the read", std::string(4095, 'y') + "\xE2", 4096},
  };
  for (const Case& c : cases) {
    PtyOutputEventWriter writer("t-1");
    Json payload = Json::parse(writer.write(c.chunk));
    std::u16string read_back;
    for (char32_t point : utf32_of(payload["data"].get<std::string>())) {
      // Any code point at or above 0x10000 takes two UTF-16 units, and a fixed pair stands in for
      // it because only the length of read_back is compared.
      if (point >= 0x10000) read_back += u"\xD800\xDC00";
      else read_back += static_cast<char16_t>(point);
    }
    EXPECT_EQ(writer.data_units(), c.units) << c.name;
    // The count the writer keeps must agree with the expected number and with the length of the
    // payload's text read back the way the page's strings measure it.
    EXPECT_EQ(writer.data_units(), read_back.size()) << c.name;
  }
}

TEST(OutputPumpPayload, KeysInOrder) {
  // The key order is id before data, and the quote inside the data comes out escaped.
  EXPECT_EQ(serialize_pty_output_event("t-1", "a\"b"), R"({"id":"t-1","data":"a\"b"})");
}

// The sleep between the two printf calls makes the pump read each half separately.
TEST_F(OutputPumpTest, CharacterSplitAcrossReadsIsReplacedInEventsButIntactInTheRing) {
  ASSERT_TRUE(start("t-split", "printf '<\\342\\202'; sleep 1; printf '\\254>\\n'"));
  ASSERT_TRUE(wait_output("t-split", ">\r\n"));
  const std::string euro = "\xE2\x82\xAC";
  const std::string replaced = "<\xEF\xBF\xBD\xEF\xBF\xBD>\r\n";
  // Each half is replaced on its own in the events, so the text shows two replacements and never
  // the whole character.
  EXPECT_NE(output_of("t-split").find(replaced), std::string::npos) << output_of("t-split");
  for (const auto& event : sink.events_named("pty-output"))
    EXPECT_EQ(event.payload["data"].get<std::string>().find(euro), std::string::npos);
  // The state lock is held while the session map and its ring are read.
  auto lock = state.lock();
  auto& ring = *state.sessions.at("t-split").scrollback;
  EXPECT_NE(ring.bytes().find("<" + euro + ">\r\n"), std::string::npos);
  // The ring keeps the original bytes, so both its raw bytes and its text hold the character
  // intact.
  EXPECT_NE(ring.read_text().find("<" + euro + ">"), std::string::npos);
}

TEST_F(OutputPumpTest, EveryEventIsAlreadyInTheRing) {
  ASSERT_TRUE(start("t-order", "for i in 1 2 3 4 5; do printf 'line-%s\\n' $i; sleep 0.05; done"));
  ASSERT_TRUE(wait_output("t-order", "line-5"));
  auto lock = state.lock();
  std::string ring = state.sessions.at("t-order").scrollback->bytes();
  // Once line-5 has arrived as an event, the ring must already hold the whole joined event text as
  // one run, because each chunk goes into the ring before its event.
  EXPECT_NE(ring.find(output_of("t-order")), std::string::npos);
}

}  // namespace
}  // namespace nalvo::pty::testing
