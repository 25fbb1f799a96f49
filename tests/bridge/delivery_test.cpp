// send and reply typed into real terminal sessions running `cat`, and shown, not typed, at a shell prompt.
#include <gtest/gtest.h>

#include "bridge_fixture.hpp"
#include "common/bridge_state.hpp"
#include "pty/ensure_pty.hpp"

namespace nalvo::bridge::testing {
namespace {

// sh prints a marker and then replaces itself with cat, which echoes back whatever is typed into
// the terminal, so the typed text shows up as pty-output.
constexpr const char* kReadyCat = "sh -c 'echo cat-ready; exec cat'";

class DeliveryTest : public BridgeFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    BridgeState bridge{kBridgeToken, std::nullopt, 0};
    for (const char* id : {"term-a", "term-b", "term-c"}) {
      auto started = pty::ensure_pty(sink, *ptys, bridge,
                                     pty::EnsurePtyRequest{id, "ws-test", std::nullopt, kReadyCat, std::nullopt});
      ASSERT_TRUE(started) << started.error();
    }
    // Each `cat` has the terminal once it said so; before, the shell at its prompt would be shown the text.
    for (const char* id : {"term-a", "term-b", "term-c"}) ASSERT_TRUE(wait_until_shown(id, "cat-ready"));
    // A links to B and to a note; C links to B; B links to A and C. The note has kind "note", not
    // "terminal".
    sync({{"term-a", {"term-b", "note-1"}}, {"term-c", {"term-b"}}, {"term-b", {"term-a", "term-c"}}},
         {{"term-a", "A"}, {"term-b", "B"}, {"term-c", "C"}, {"note-1", "N"}},
         {{"term-a", "terminal"}, {"term-b", "terminal"}, {"term-c", "terminal"}, {"note-1", "note"}});
  }

  // Everything terminal `id` has shown so far.
  static std::string screen(const std::vector<nalvo::testing::RecordedEvent>& events, const std::string& id) {
    std::string shown;
    for (const auto& event : events)
      if (event.name == "pty-output" && event.payload["id"] == id) shown += event.payload["data"].get<std::string>();
    return shown;
  }

  bool wait_until_shown(const std::string& id, const std::string& text) {
    // The predicate is run over the recorded events; the result is true once the text has appeared
    // on that terminal's screen.
    return sink.wait_for([&](const auto& events) { return screen(events, id).find(text) != std::string::npos; });
  }
};

TEST_F(DeliveryTest, RequestsAndTheReplyReachTheRightTerminals) {
  // Sent to B and to a note without a terminal: only B counts.
  EXPECT_EQ(ask("term-a", "send", {{"message", "pergunta de A"}}), (Json{{"ok", true}, {"sent", 1}}));
  // The target is chosen by its label, "B", not by its id.
  EXPECT_EQ(ask("term-c", "send", {{"message", "pergunta de C"}, {"target", "B"}}), (Json{{"ok", true}, {"sent", 1}}));
  // The text typed into B starts with a header that names the sender by its label and tells how to
  // answer.
  EXPECT_TRUE(wait_until_shown("term-b", "[nalvo] Request from \"A\" (connected agent). Reply when done with: nalvo reply \"...\""));
  EXPECT_TRUE(wait_until_shown("term-b", "pergunta de A"));
  EXPECT_TRUE(wait_until_shown("term-b", "[nalvo] Request from \"C\""));

  // C asked B last, so B's reply goes to C alone.
  EXPECT_EQ(ask("term-b", "reply", {{"message", "resposta de B"}}), (Json{{"ok", true}, {"sent", 1}}));
  EXPECT_TRUE(wait_until_shown("term-c", "[nalvo] Reply from \"B\":"));
  EXPECT_TRUE(wait_until_shown("term-c", "resposta de B"));
  // The reply was typed into C alone; A, whose request was replaced, gets nothing.
  EXPECT_EQ(screen(sink.events(), "term-a").find("resposta de B"), std::string::npos);
  // The reply cleared B's pending request, so a second reply has nobody to go to.
  EXPECT_EQ(ask("term-b", "reply", {{"message", "outra"}}), error_reply("ninguém está aguardando resposta sua"));
}

TEST_F(DeliveryTest, AReplyToAClosedTerminalStillClearsTheRequest) {
  // A now waits for B. Its session is then erased under the table's lock, as if the terminal had
  // closed.
  ask("term-a", "send", {{"message", "m"}, {"target", "B"}});
  {
    auto lock = ptys->lock();
    ptys->sessions.erase("term-a");
  }
  // The reply still succeeds with "sent" 0, and it still clears the pending request.
  EXPECT_EQ(ask("term-b", "reply", {{"message", "r"}}), (Json{{"ok", true}, {"sent", 0}}));
  auto activity = sink.events_named("nalvo-activity");
  ASSERT_FALSE(activity.empty());
  // The last activity event marks the A-to-B link as no longer active.
  EXPECT_EQ(activity.back().payload, (Json{{"source", "term-a"}, {"target", "term-b"}, {"active", false}}));
}

TEST_F(DeliveryTest, AReplyToAShellAtItsPromptIsShownAndSaysSo) {
  BridgeState bridge{kBridgeToken, std::nullopt, 0};
  // No command is given, unlike kReadyCat, so this terminal stays at its shell prompt.
  auto started = pty::ensure_pty(sink, *ptys, bridge, pty::EnsurePtyRequest{"term-s", "ws-test", std::nullopt, std::nullopt, std::nullopt});
  ASSERT_TRUE(started) << started.error();
  sync({{"term-s", {"term-b"}}, {"term-b", {"term-s"}}}, {{"term-s", "S"}, {"term-b", "B"}},
       {{"term-s", "terminal"}, {"term-b", "terminal"}});
  ask("term-s", "send", {{"message", "m"}});
  // The reply holds a line that looks like a command. It is shown rather than typed, so "sent" is
  // 0 and "shown" lists S by its label.
  EXPECT_EQ(ask("term-b", "reply", {{"message", "Done.\ntouch x"}}),
            (Json{{"ok", true}, {"sent", 0}, {"shown", Json::array({"S"})}}));
  // Each newline is shown as "\r\n", and a blank line separates the header from the text.
  EXPECT_TRUE(wait_until_shown("term-s", "[nalvo] Reply from \"B\":\r\n\r\nDone.\r\ntouch x"));
}

}  // namespace
}  // namespace nalvo::bridge::testing
