// The agent graph: whole replacement by the page, pending replies kept, the broken mark.
#include <gtest/gtest.h>

#include "bridge_fixture.hpp"
#include "common/command.hpp"
#include "common/command_entries.hpp"
#include "common/state_registry.hpp"

namespace nalvo::bridge::testing {
namespace {

class GraphStateTest : public BridgeFixture, public ::testing::Test {
 protected:
  GraphFields read() {
    GraphFields copy;
    // The copy is made under the lock. The EXPECT checks that with_lock answered true, meaning the
    // graph was not broken.
    EXPECT_TRUE(graph->with_lock([&](GraphFields& fields) { copy = fields; }));
    return copy;
  }
};

TEST_F(GraphStateTest, SyncReplacesThePagePartWholeAndKeepsPendingReplies) {
  sync({{"a", {"b", "b"}}, {"b", {"a"}}}, {{"a", "A"}, {"b", "B"}}, {{"a", "terminal"}, {"b", "note"}});
  // Set directly: b owes a reply to a.
  ASSERT_TRUE(graph->with_lock([](GraphFields& fields) { fields.pending_replies["b"] = "a"; }));
  // This sync replaces adjacency, labels, kinds and the workspace, and nullopt clears the
  // workspace. pending_replies is left as it was.
  sync({{"c", Json::array()}}, {{"c", "C"}}, {{"c", "terminal"}}, std::nullopt);

  GraphFields fields = read();
  EXPECT_FALSE(fields.active_workspace_id);
  EXPECT_EQ(fields.adjacency.size(), 1u);
  EXPECT_EQ(fields.labels.count("a"), 0u);
  EXPECT_EQ(fields.kinds.count("b"), 0u);
  EXPECT_EQ(fields.pending_replies.at("b"), "a");

  // The fixture's default workspace "ws-test" is set again, and the pending reply survives even an
  // empty graph.
  sync(Json::object(), Json::object(), Json::object());
  EXPECT_EQ(read().pending_replies.at("b"), "a");
  EXPECT_EQ(read().active_workspace_id, "ws-test");
}

TEST_F(GraphStateTest, RepeatedNeighboursAndUnknownIdsAreStoredAsSent) {
  // The neighbour list is not deduplicated or checked against known ids.
  sync({{"a", {"b", "b", "ghost"}}}, Json::object(), Json::object());
  EXPECT_EQ(read().adjacency.at("a"), (std::vector<std::string>{"b", "b", "ghost"}));
}

TEST_F(GraphStateTest, AFailedHolderBreaksTheGraphForGood) {
  sync({{"a", {"b"}}}, {{"a", "A"}}, Json::object());
  // The holder changes a field and then throws; after that, the graph refuses all further use.
  EXPECT_THROW(graph->with_lock([](GraphFields& fields) {
    fields.labels["a"] = "half-done";
    throw std::runtime_error("fault");
  }),
               std::runtime_error);
  GraphSnapshot snapshot;
  // Even a sync is refused; its error starts with "lock graph: ".
  Status synced = sync_graph(*graph, snapshot);
  ASSERT_FALSE(synced);
  EXPECT_EQ(synced.error().rfind("lock graph: ", 0), 0u) << synced.error();
  // On a broken graph, with_lock answers false without running its holder.
  EXPECT_FALSE(graph->with_lock([](GraphFields&) { ADD_FAILURE() << "ran on a broken graph"; }));
}

TEST_F(GraphStateTest, TheCommandEntryReadsThePageArguments) {
  StateRegistry states;
  states.manage(graph);
  Json answer;
  // The page's argument uses the camelCase key "workspaceId".
  CommandCall call{"sync_graph",
                   {{"adjacency", {{"a", {"b"}}}}, {"labels", {{"a", "A"}}}, {"kinds", {{"a", "terminal"}}},
                    {"workspaceId", "ws-x"}},
                   CommandAnswer([&](bool, const Json& value) { answer = value; })};
  CommandContext context(sink, states, call);
  CommandOutcome outcome = sync_graph_entry.run(context);
  ASSERT_TRUE(outcome) << outcome.error();
  // A successful sync answers JSON null.
  EXPECT_TRUE(outcome.value().is_null());
  GraphFields fields = read();
  EXPECT_EQ(fields.active_workspace_id, "ws-x");
  EXPECT_EQ(fields.adjacency.at("a"), std::vector<std::string>{"b"});
  EXPECT_EQ(fields.labels.at("a"), "A");
}

}  // namespace
}  // namespace nalvo::bridge::testing
