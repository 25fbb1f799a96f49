// The page's entries of the terminal commands: argument names, shared state and result kinds.
#include <gtest/gtest.h>

#include <future>

#include "common/command.hpp"
#include "common/command_entries.hpp"
#include "pty_fixture.hpp"

namespace nalvo::pty::testing {
namespace {

// The single answer a call gives; when resolved is false, value carries the error.
struct Answer {
  bool resolved = false;
  Json value;
};

class PtyCommandsTest : public PtyTest {
 protected:
  PtyCommandsTest() {
    // The fixture owns state, so the registry gets a shared pointer whose deleter does nothing,
    // while the bridge is copied into a new shared BridgeState.
    states.manage(std::shared_ptr<PtyState>(&state, [](PtyState*) {}));
    states.manage(std::make_shared<BridgeState>(bridge));
  }

  // Runs the entry as the dispatcher does, and waits for the call's one answer.
  Answer run(const CommandEntry& entry, Json args) {
    // The promise is shared so the answer callback keeps it alive; setting it a second time would
    // throw, so each call must answer once.
    auto answered = std::make_shared<std::promise<Answer>>();
    CommandCall call{entry.name, std::move(args), CommandAnswer([answered](bool resolved, const Json& value) {
                       answered->set_value(Answer{resolved, value});
                     })};
    CommandContext context(sink, states, call);
    CommandOutcome outcome = outcome_of(call.name, [&] { return entry.run(context); });
    // An entry that answers later does so through call.answer itself, and a failed outcome is
    // answered here in either case, so the future below gets its value.
    if (!context.answers_later() || !outcome) answer_with(call.answer, outcome);
    return answered->get_future().get();
  }

  StateRegistry states;
};

TEST_F(PtyCommandsTest, EntriesDecodeTheirArgumentsAndAnswerTheirKinds) {
  auto created = run(ensure_pty_entry, {{"id", "t-entry"}, {"workspaceId", "ws-e"}, {"cwd", nullptr},
                                        {"command", "printf 'via-%s\\n' entry"}});
  ASSERT_TRUE(created.resolved) << created.value;
  // A new terminal is not reattached and has empty scrollback, while the second ensure on the same
  // id is the reattach.
  EXPECT_EQ(created.value.dump(), R"({"reattached":false,"scrollback":""})");
  ASSERT_TRUE(wait_output("t-entry", "via-entry"));

  auto again = run(ensure_pty_entry, {{"id", "t-entry"}, {"workspaceId", "ws-e"}});
  ASSERT_TRUE(again.resolved);
  EXPECT_EQ(again.value["reattached"], true);

  EXPECT_EQ(run(write_pty_entry, {{"id", "t-entry"}, {"data", "\r"}}).value, Json(nullptr));
  EXPECT_EQ(run(resize_pty_entry, {{"id", "t-entry"}, {"rows", 0u}, {"cols", 0u}}).value, Json(nullptr));
  // The workspace held one terminal and answers 1, so the close_pty after it finds no t-entry and
  // fails with its not-found message.
  EXPECT_EQ(run(close_workspace_ptys_entry, {{"workspaceId", "ws-e"}}).value, Json(1));
  auto gone = run(close_pty_entry, {{"id", "t-entry"}});
  EXPECT_FALSE(gone.resolved);
  EXPECT_EQ(gone.value, "Terminal 't-entry' não encontrado");
  // A write without data fails to decode, and the error text names the missing argument.
  auto undecodable = run(write_pty_entry, {{"id", "t-entry"}});
  EXPECT_FALSE(undecodable.resolved);
  EXPECT_NE(undecodable.value.get<std::string>().find("data"), std::string::npos) << undecodable.value;
}

}  // namespace
}  // namespace nalvo::pty::testing
