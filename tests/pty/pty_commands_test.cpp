// The page's entries of the terminal commands: argument names, shared state and result kinds.
#include <gtest/gtest.h>

#include "common/command.hpp"
#include "pty_fixture.hpp"

namespace nalvo {
extern const CommandEntry ensure_pty_entry;
extern const CommandEntry write_pty_entry;
extern const CommandEntry resize_pty_entry;
extern const CommandEntry close_pty_entry;
extern const CommandEntry close_workspace_ptys_entry;
}  // namespace nalvo

namespace nalvo::pty::testing {
namespace {

class PtyCommandsTest : public PtyTest {
 protected:
  PtyCommandsTest() {
    states.manage(std::shared_ptr<PtyState>(&state, [](PtyState*) {}));
    states.manage(std::make_shared<BridgeState>(bridge));
  }

  CommandOutcome run(const CommandEntry& entry, Json args) {
    CommandCall call{entry.name, std::move(args), CommandAnswer([](bool, const Json&) {})};
    CommandContext context(sink, states, call);
    return entry.run(context);
  }

  StateRegistry states;
};

TEST_F(PtyCommandsTest, EntriesDecodeTheirArgumentsAndAnswerTheirKinds) {
  auto created = run(ensure_pty_entry, {{"id", "t-entry"}, {"workspaceId", "ws-e"}, {"cwd", nullptr},
                                        {"command", "printf 'via-%s\\n' entry"}});
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(created->dump(), R"({"reattached":false,"scrollback":""})");
  ASSERT_TRUE(wait_output("t-entry", "via-entry"));

  auto again = run(ensure_pty_entry, {{"id", "t-entry"}, {"workspaceId", "ws-e"}});
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)["reattached"], true);

  EXPECT_EQ(run(write_pty_entry, {{"id", "t-entry"}, {"data", "\r"}}).value(), Json(nullptr));
  EXPECT_EQ(run(resize_pty_entry, {{"id", "t-entry"}, {"rows", 0u}, {"cols", 0u}}).value(), Json(nullptr));
  EXPECT_EQ(run(close_workspace_ptys_entry, {{"workspaceId", "ws-e"}}).value(), Json(1));
  EXPECT_EQ(run(close_pty_entry, {{"id", "t-entry"}}).error(), "Terminal 't-entry' não encontrado");
}

}  // namespace
}  // namespace nalvo::pty::testing
