// The request frame: decoding first, then the sender's own token, then the verb.
#include <gtest/gtest.h>

#include "bridge_fixture.hpp"

namespace nalvo::bridge::testing {
namespace {

class FrameTest : public BridgeFixture, public ::testing::Test {};

TEST_F(FrameTest, ChecksComeInOrderDecodeTokenVerb) {
  struct Case {
    std::string line;
    std::string error_prefix;
  };
  const std::string a_token = derive_terminal_token(kBridgeToken, "term-a");
  // Each line fails at one stage only: malformed JSON before any token check, and a bad token
  // before any verb check.
  const Case cases[] = {
      {"not json", "json inválido: "},
      {R"({"token":"wrong","from":"term-a","verb":"foo"})", "token inválido"},
      {"", "json inválido: EOF while parsing a value at line 1 column 0"},
      {R"({"token":")" + a_token + R"(","from":"term-a","verb":"List"})", "verbo desconhecido: List"},
      {R"({"token":")" + a_token + R"(","from":"term-a","verb":"SEND"})", "verbo desconhecido: SEND"},
      // The launch token itself is no terminal's token.
      {R"({"token":")" + kBridgeToken + R"(","from":"term-a","verb":"list"})", "token inválido"},
  };
  for (const Case& c : cases) {
    Json reply = answer(c.line);
    ASSERT_EQ(reply["ok"], false) << c.line;
    // rfind with position 0 is a starts-with test on the error text.
    EXPECT_EQ(reply["error"].get<std::string>().rfind(c.error_prefix, 0), 0u) << reply;
  }
}

TEST_F(FrameTest, ATerminalCannotSpeakForAnother) {
  sync({{"term-a", {"term-b"}}, {"term-b", {"term-a"}}}, {{"term-a", "A"}, {"term-b", "B"}}, Json::object());
  // A's token is sent with B as the sender. The token is bound to "from", so the request is
  // refused.
  Json spoof = {{"token", derive_terminal_token(kBridgeToken, "term-a")}, {"from", "term-b"}, {"verb", "list"}};
  EXPECT_EQ(answer(spoof.dump()), error_reply("token inválido"));
  Json own = {{"token", derive_terminal_token(kBridgeToken, "term-a")}, {"from", "term-a"}, {"verb", "list"}};
  EXPECT_EQ(answer(own.dump())["ok"], true);
}

TEST_F(FrameTest, ABrokenGraphAnswersLockGraphToEveryVerb) {
  sync({{"term-a", {"term-b"}}}, {{"term-a", "A"}}, Json::object());
  // A holder that throws marks the graph as broken, and the exception still reaches the caller.
  EXPECT_THROW(graph->with_lock([](GraphFields&) { throw std::runtime_error("boom"); }), std::runtime_error);
  ASSERT_TRUE(graph->broken());
  // The extras give each verb the fields it reads, so no verb fails for a missing argument.
  const Json extras = {{"message", "m"}, {"title", "t"}, {"url", "x.com"}};
  // Every verb gets the same "lock graph" error; none gets past the broken graph.
  for (const char* verb : {"list", "send", "reply", "note", "html", "diagram", "browser"})
    EXPECT_EQ(ask("term-a", verb, extras), error_reply("lock graph")) << verb;
}

}  // namespace
}  // namespace nalvo::bridge::testing
