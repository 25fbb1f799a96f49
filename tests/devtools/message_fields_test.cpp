// Finding and rewriting a message's routing fields, and the pipe's framing.
#include "devtools/message_fields.hpp"

#include <gtest/gtest.h>

#include "common/json.hpp"
#include "devtools/pipe_frames.hpp"

namespace nalvo::devtools {
namespace {

using namespace std::string_literals;

// Only the outermost object's id, sessionId and method count; the nested result carries its own id
// and sessionId as decoys that must be skipped, and spaces around keys, colons and commas must be
// accepted.
TEST(ScanMessage, FindsTheTopLevelFieldsOnly) {
  // 1 << 20 is 1,048,576 bytes, so the scanner has to walk a long string value and still know its
  // nesting depth afterwards.
  std::string big(1 << 20, 'A');
  // The string value ends with an escaped quote and an escaped backslash before its real closing
  // quote, so the value only ends where it should if escape pairs are handled one by one.
  std::string text = R"( { "result" : {"id": 9, "sessionId": "inner", "data": ")" + big + R"(\"\\"}, "id" : 42 ,)" +
                     R"("sessionId":"S1", "method":"Page.x" } )";
  std::optional<MessageFields> fields = scan_message(text);
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->id, "42");
  EXPECT_EQ(fields->session, "S1");
  EXPECT_EQ(fields->method, "Page.x");
}

TEST(ScanMessage, RefusesWhatTheBrowserCouldReadOtherwise) {
  const std::string refused[] = {
      "",
      "[]",
      R"({"id":1,)",
      R"({"id":1} trailing)",
      R"({"id":"1"})",
      R"({"id":1.5})",
      R"({"id":1,"id":2})",
      R"({"sessionId":"a","sessionId":"b"})",
      R"({"method":"a","method":"b"})",
      R"({"session\u0049d":"a","id":1})",
      R"({"sessionId":1,"id":1})",
      R"({"sessionId":"B\u0031","id":1})",
      R"({"method":"Runtime.runIfWaitingFor\u0044ebugger","id":1})",
      "{\"id\":1,\"method\":\"a\0b\"}"s,
      R"({"id":1,"params":{"unclosed":"})",
  };
  // Streaming the text lets a failing case name itself.
  for (const std::string& text : refused) EXPECT_FALSE(scan_message(text)) << text;
}

// The id argument replaces the id, and an empty id keeps the old one. An empty session removes
// sessionId, a value sets or replaces it, and nullopt leaves it untouched; the last case also
// shows an id wider than 32 bits being accepted and replaced.
TEST(RewriteMessage, ReplacesTheIdAndTheSessionWhereverTheyStand) {
  struct Case {
    std::string in;
    std::string id;
    std::optional<std::string> session;
    Json out;
  };
  const Case cases[] = {
      {R"({"id":1,"method":"m"})", "77", "S", {{"id", 77}, {"method", "m"}, {"sessionId", "S"}}},
      {R"({"id":1,"method":"m","sessionId":"OLD"})", "2", "", {{"id", 2}, {"method", "m"}}},
      {R"({"sessionId":"OLD", "id":1,"result":{}})", "3", "", {{"id", 3}, {"result", Json::object()}}},
      {R"({"id":1,"sessionId":"OLD","result":{}})", "", "", {{"id", 1}, {"result", Json::object()}}},
      {R"({"method":"e","sessionId":"OLD","params":{}})", "", "NEW", {{"method", "e"}, {"sessionId", "NEW"}, {"params", Json::object()}}},
      {R"({"id":12345678901,"method":"m","sessionId":"KEEP"})", "5", std::nullopt, {{"id", 5}, {"method", "m"}, {"sessionId", "KEEP"}}},
  };
  for (const Case& each : cases) {
    std::optional<MessageFields> fields = scan_message(each.in);
    ASSERT_TRUE(fields) << each.in;
    std::optional<std::string_view> session;
    if (each.session) session = *each.session;
    // The fields passed in must be the ones scan_message found in this same text.
    std::string out = rewrite_message(each.in, *fields, each.id, session);
    // Member order aside, as the browser and the clients read it.
    EXPECT_EQ(nlohmann::json::parse(out, nullptr, false), nlohmann::json::parse(each.out.dump())) << each.in << " -> " << out;
  }
}

// With a limit of 64, a frame is only emitted once its NUL arrives, so the first add, which has no
// NUL, gives nothing.
TEST(PipeFrames, SplitsTheStreamAtNulBytesWhereverTheReadsEnd) {
  PipeFrames frames(64);
  std::vector<std::string> messages;
  std::vector<DroppedFrame> dropped;
  frames.add(R"({"id":1})", messages, dropped);
  EXPECT_TRUE(messages.empty());
  // This read completes the first frame, carries a whole second one, and leaves half of a third
  // buffered for the next read.
  frames.add("\0{\"id\":2}\0{\"me"s, messages, dropped);
  frames.add("thod\":\"x\"}\0\0"s, messages, dropped);
  // The double NUL at the end yields an empty message, so empty frames are passed on rather than
  // skipped.
  EXPECT_EQ(messages, (std::vector<std::string>{R"({"id":1})", R"({"id":2})", R"({"method":"x"})", ""}));
  EXPECT_TRUE(dropped.empty());
  // The s suffix keeps the embedded NUL in the expected string; pipe_frame appends exactly one
  // NUL.
  EXPECT_EQ(pipe_frame(R"({"id":3})"), "{\"id\":3}\0"s);
}

// A frame of exactly the limit, 24 bytes, is kept, so only frames longer than the limit are
// dropped.
TEST(PipeFrames, SkipsAMessagePastItsLimitAndGoesOn) {
  PipeFrames frames(24);
  std::vector<std::string> messages;
  std::vector<DroppedFrame> dropped;
  const std::string at_limit = R"({"id":1,"result":"1234"})";
  ASSERT_EQ(at_limit.size(), 24u);
  frames.add(at_limit + '\0', messages, dropped);
  // Past the limit across reads, and within one read, with what follows it kept.
  frames.add(R"({"id":12,"result":")", messages, dropped);
  // These 100 reads of 1000 bytes push frame 12 far past the limit while it spans many reads, yet
  // its id is still reported once its NUL comes.
  for (int read = 0; read < 100; ++read) frames.add(std::string(1000, 'x'), messages, dropped);
  frames.add("\"}\0{\"id\":3}\0"s, messages, dropped);
  // Both oversized frames sit in a single read; the event has no id to report, and the reply's id
  // 44 is found despite the spaces around it.
  frames.add("{\"method\":\"Big.event\",\"params\":\"yyyyyyyyyyyyyyyyyyyy\"}\0 { \"id\" : 44 , \"result\":\"zzzzzzzzzzzzzzzz\"}\0"s, messages, dropped);
  frames.add("{\"id\":5}\0"s, messages, dropped);
  // The kept frames come out in order, with nothing of the dropped ones between them.
  EXPECT_EQ(messages, (std::vector<std::string>{at_limit, R"({"id":3})", R"({"id":5})"}));
  ASSERT_EQ(dropped.size(), 3u);
  EXPECT_EQ(dropped[0].id, "12");
  EXPECT_EQ(dropped[1].id, std::nullopt) << "an event has no requester";
  EXPECT_EQ(dropped[2].id, "44");
}

}  // namespace
}  // namespace nalvo::devtools
