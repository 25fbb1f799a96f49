// Finding and rewriting a message's routing fields, and the pipe's framing.
#include "devtools/message_fields.hpp"

#include <gtest/gtest.h>

#include "common/json.hpp"
#include "devtools/pipe_frames.hpp"

namespace nalvo::devtools {
namespace {

using namespace std::string_literals;

TEST(ScanMessage, FindsTheTopLevelFieldsOnly) {
  std::string big(1 << 20, 'A');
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
  for (const std::string& text : refused) EXPECT_FALSE(scan_message(text)) << text;
}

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
    std::string out = rewrite_message(each.in, *fields, each.id, session);
    // Member order aside, as the browser and the clients read it.
    EXPECT_EQ(nlohmann::json::parse(out, nullptr, false), nlohmann::json::parse(each.out.dump())) << each.in << " -> " << out;
  }
}

TEST(PipeFrames, SplitsTheStreamAtNulBytesWhereverTheReadsEnd) {
  PipeFrames frames(64);
  std::vector<std::string> messages;
  EXPECT_TRUE(frames.add(R"({"id":1})", messages));
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(frames.add("\0{\"id\":2}\0{\"me"s, messages));
  EXPECT_TRUE(frames.add("thod\":\"x\"}\0\0"s, messages));
  EXPECT_EQ(messages, (std::vector<std::string>{R"({"id":1})", R"({"id":2})", R"({"method":"x"})", ""}));
  EXPECT_EQ(pipe_frame(R"({"id":3})"), "{\"id\":3}\0"s);
}

TEST(PipeFrames, BreaksOnAMessagePastItsLimit) {
  PipeFrames frames(8);
  std::vector<std::string> messages;
  EXPECT_TRUE(frames.add("12345678\0"s, messages));
  EXPECT_FALSE(frames.add("1234", messages) && frames.add("56789", messages));
  PipeFrames whole(8);
  EXPECT_FALSE(whole.add("123456789\0"s, messages));
}

}  // namespace
}  // namespace nalvo::devtools
