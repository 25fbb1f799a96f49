// The dispatcher: name matching, argument decoding, shared state and one answer per call.
#include "core/dispatcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "bridge/graph_state.hpp"
#include "common/bridge_state.hpp"
#include "pty/pty_state.hpp"
#include "store/notes_state.hpp"
#include "support/recording_sink.hpp"
#include "support/temp_home.hpp"

namespace nalvo {
namespace {

// known is dispatch_command's return, answers counts how often the channel fired, and resolved and
// value keep the most recent answer given.
struct Answer {
  bool known = false;
  bool resolved = false;
  Json value;
  int answers = 0;
};

class DispatcherTest : public ::testing::Test {
 protected:
  // All four shared states are registered, so a rejection in these tests comes from decoding or
  // from a command body, never from missing state.
  DispatcherTest() {
    states.manage(std::make_shared<pty::PtyState>());
    states.manage(std::make_shared<bridge::GraphState>());
    states.manage(std::make_shared<NotesState>());
    states.manage(std::make_shared<BridgeState>());
  }

  // Dispatches one call and waits for its answer (asynchronous commands answer from their task).
  Answer call(const std::string& name, Json args = Json::object()) {
    // Held by shared pointers because an asynchronous command may answer after a timed-out wait
    // has already returned; the lambda then writes into objects it still owns.
    auto answer = std::make_shared<Answer>();
    auto done = std::make_shared<std::promise<void>>();
    CommandAnswer channel([answer, done](bool resolved, const Json& value) {
      answer->resolved = resolved;
      answer->value = value;
      // Only the first answer fulfils the promise; calling set_value a second time would throw
      // std::future_error.
      if (++answer->answers == 1) done->set_value();
    });
    answer->known = dispatch_command(CommandCall{name, std::move(args), channel}, sink, states);
    // Unknown names never answer, so waiting only for known ones avoids a 10 s timeout per
    // declined name.
    if (answer->known) {
      EXPECT_EQ(done->get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready) << name;
    }
    return *answer;
  }

  testing::TempHome home;
  testing::RecordingSink sink;
  StateRegistry states;
};

TEST_F(DispatcherTest, UnknownNamesAreDeclinedAndLeftUnanswered) {
  // Matching is exact: a different letter case, a trailing space or an empty name is each
  // declined.
  for (const char* name : {"no_such_command", "Read_Profiles", "READ_PROFILES", "read_profiles ", ""}) {
    Answer answer = call(name);
    EXPECT_FALSE(answer.known) << name;
    EXPECT_EQ(answer.answers, 0) << name;
  }
}

TEST_F(DispatcherTest, OptionalTextNullAndMissingMeanTheSame) {
  Answer missing = call("list_agent_names");
  // An explicit null for cwd must give the same array as leaving cwd out.
  Answer null = call("list_agent_names", {{"cwd", nullptr}});
  ASSERT_TRUE(missing.resolved);
  ASSERT_TRUE(null.resolved);
  EXPECT_TRUE(missing.value.is_array());
  EXPECT_EQ(missing.value, null.value);
}

TEST_F(DispatcherTest, BadArgumentsAreRejectedNamingKeyAndCommand) {
  struct Case {
    const char* command;
    Json args;
    const char* key;
  };
  // Each case breaks one argument: null, missing, the wrong type, a value outside the accepted
  // range (65536, -1), a non-integer (2.5), or a map whose values have the wrong type.
  const Case cases[] = {
      {"close_pty", {{"id", nullptr}}, "id"},
      {"close_pty", Json::object(), "id"},
      {"close_pty", {{"id", 5}}, "id"},
      {"resize_pty", {{"id", "t"}, {"rows", 65536}, {"cols", 80}}, "rows"},
      {"resize_pty", {{"id", "t"}, {"rows", -1}, {"cols", 80}}, "rows"},
      {"resize_pty", {{"id", "t"}, {"rows", 24}, {"cols", 2.5}}, "cols"},
      {"sync_graph", {{"adjacency", {{"a", "b"}}}, {"labels", Json::object()}, {"kinds", Json::object()}}, "adjacency"},
      {"sync_graph", {{"adjacency", Json::object()}, {"labels", {{"a", 1}}}, {"kinds", Json::object()}}, "labels"},
      {"write_note", {{"workspaceId", "ws"}, {"nodeId", "n"}}, "content"},
  };
  for (const Case& c : cases) {
    Answer answer = call(c.command, c.args);
    ASSERT_TRUE(answer.known) << c.command;
    EXPECT_FALSE(answer.resolved) << c.command << " " << c.args.dump();
    ASSERT_TRUE(answer.value.is_string());
    const std::string text = answer.value.get<std::string>();
    // The rejection text must name both the offending key and the command, each wrapped in
    // backticks.
    EXPECT_NE(text.find(std::string("`") + c.key + "`"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("`") + c.command + "`"), std::string::npos) << text;
  }
}

TEST_F(DispatcherTest, ZeroRowsReachTheBody) {
  // The body runs (and answers its own not-found text) instead of the decoder refusing.
  Answer answer = call("resize_pty", {{"id", "missing"}, {"rows", 0}, {"cols", 0}});
  ASSERT_FALSE(answer.resolved);
  // Zero passes decoding, so the failure comes from the body and carries none of the decoder's
  // "invalid args" text.
  EXPECT_EQ(answer.value.get<std::string>().find("invalid args"), std::string::npos) << answer.value;
}

TEST_F(DispatcherTest, ExtraMembersAreIgnored) {
  Answer answer = call("read_note", {{"workspaceId", "ws-a"}, {"nodeId", "note-1"}, {"extra", {1, 2}}});
  EXPECT_TRUE(answer.resolved);
  // The unknown extra member does not stop the read from resolving as usual.
  EXPECT_TRUE(answer.value.is_null());
}

TEST_F(DispatcherTest, BodyErrorsPassThroughUnchanged) {
  Answer answer = call("write_note", {{"workspaceId", "ws-a"}, {"nodeId", "a/b"}, {"content", "x"}});
  ASSERT_FALSE(answer.resolved);
  // The body's own message is returned word for word, without the decoder's wrapping.
  EXPECT_EQ(answer.value, Json("id de nota inválido (caracteres): a/b"));
}

TEST_F(DispatcherTest, MissingSharedStateIsRejectedBeforeArguments) {
  StateRegistry empty;
  Answer answer;
  // Captures by reference because the rejection is expected synchronously, as the answers check
  // right after dispatch_command confirms.
  CommandAnswer channel([&](bool resolved, const Json& value) {
    answer.resolved = resolved;
    answer.value = value;
    ++answer.answers;
  });
  // `content` is missing too, but the state comes first.
  ASSERT_TRUE(dispatch_command(CommandCall{"write_note", Json::object(), channel}, sink, empty));
  ASSERT_EQ(answer.answers, 1);
  EXPECT_FALSE(answer.resolved);
  // The error names the missing state as `notes`, not the missing `content` argument.
  EXPECT_NE(answer.value.get<std::string>().find("`notes`"), std::string::npos) << answer.value;
}

TEST_F(DispatcherTest, BrowserCommandsRunAsTasksAndAnswerNull) {
  Answer first = call("close_browser_overlay");
  // Closing twice in a row resolves null both times.
  Answer second = call("close_browser_overlay");
  EXPECT_TRUE(first.resolved);
  EXPECT_TRUE(second.resolved);
  EXPECT_TRUE(first.value.is_null());
  EXPECT_TRUE(second.value.is_null());
  Answer missing_url = call("open_browser_overlay");
  // Without a url the open command is rejected by decoding.
  EXPECT_FALSE(missing_url.resolved);
}

// CommandAnswer keeps only its first answer: the later reject neither reaches the callback nor
// clears answered.
TEST(CommandAnswerTest, OnlyTheFirstAnswerCounts) {
  int calls = 0;
  CommandAnswer answer([&](bool, const Json&) { ++calls; });
  answer.resolve(1);
  answer.reject("late");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(answer.answered());
}

}  // namespace
}  // namespace nalvo
