// The verbs list, send and reply: what is listed, who is addressed, and the activity events.
#include <gtest/gtest.h>

#include "bridge_fixture.hpp"

namespace nalvo::bridge::testing {
namespace {

class ConversationTest : public BridgeFixture, public ::testing::Test {
 protected:
  // Activity events as (source, target, active) texts, in emission order.
  std::vector<std::string> activity() {
    // Each event becomes "source>target:on" or "source>target:off", so whole sequences compare as
    // one vector.
    std::vector<std::string> seen;
    for (const auto& event : sink.events_named("nalvo-activity")) {
      const Json& p = event.payload;
      seen.push_back(p["source"].get<std::string>() + ">" + p["target"].get<std::string>() + ":" +
                     (p["active"].get<bool>() ? "on" : "off"));
    }
    return seen;
  }
  // pending_replies maps the addressed node to the requester waiting on it. It is copied under the
  // graph lock so the test reads a stable snapshot.
  std::map<std::string, std::string> pending() {
    std::map<std::string, std::string> copy;
    graph->with_lock([&](GraphFields& fields) { copy.insert(fields.pending_replies.begin(), fields.pending_replies.end()); });
    return copy;
  }
};

TEST_F(ConversationTest, ListSortsNeighboursByKindInNeighbourOrder) {
  // "nokind" has no kind entry and lands in connections. "text-1" has kind text and appears in no
  // array. Each array keeps neighbour order, so note-1 comes before note-2.
  sync({{"term-a", {"term-b", "note-1", "text-1", "html-1", "diagram-1", "browser-1", "nokind", "note-2"}}},
       {{"term-a", "Alpha"}, {"term-b", "Beta"}, {"note-1", "N1"}, {"html-1", "H"}, {"diagram-1", "D"},
        {"browser-1", "B"}, {"note-2", "N2"}},
       {{"term-a", "terminal"}, {"term-b", "terminal"}, {"note-1", "note"}, {"text-1", "text"},
        {"html-1", "html"}, {"diagram-1", "diagram"}, {"browser-1", "browser"}, {"note-2", "note"}});
  Json reply = ask("term-a", "list");
  // Document paths are built as data_root/<kind folder>/<workspace id>/<node id><extension>.
  const std::string notes_dir = (home.data_root() / "notes" / "ws-test").string();
  Json expected = {
      {"browsers", {{{"cdp", "http://127.0.0.1:9333"}, {"id", "browser-1"}, {"label", "B"}}}},
      {"connections", {{{"id", "term-b"}, {"label", "Beta"}}, {{"id", "nokind"}, {"label", "nokind"}}}},
      {"diagrams", {{{"id", "diagram-1"}, {"label", "D"}, {"path", (home.data_root() / "diagrams/ws-test/diagram-1.diagram.json").string()}}}},
      {"htmls", {{{"id", "html-1"}, {"label", "H"}, {"path", (home.data_root() / "html/ws-test/html-1.html").string()}}}},
      {"notes", {{{"id", "note-1"}, {"label", "N1"}, {"path", notes_dir + "/note-1.md"}},
                 {{"id", "note-2"}, {"label", "N2"}, {"path", notes_dir + "/note-2.md"}}}},
      {"ok", true},
      {"self", {{"id", "term-a"}, {"label", "Alpha"}}},
  };
  EXPECT_EQ(reply, expected);
}

TEST_F(ConversationTest, ListWithoutWorkspaceOrEntryStillAnswers) {
  // With no labels, self's label falls back to its id. With no workspace, no document path can be
  // built, so both notes get a null path.
  sync({{"term-a", {"note-1", "note.bad"}}}, Json::object(), {{"note-1", "note"}, {"note.bad", "note"}}, std::nullopt);
  Json reply = ask("term-a", "list");
  EXPECT_EQ(reply["self"], (Json{{"id", "term-a"}, {"label", "term-a"}}));
  ASSERT_EQ(reply["notes"].size(), 2u);
  EXPECT_TRUE(reply["notes"][0]["path"].is_null());
  EXPECT_TRUE(reply["notes"][1]["path"].is_null());

  sync({{"term-a", {"note.bad"}}}, Json::object(), {{"note.bad", "note"}});
  EXPECT_TRUE(ask("term-a", "list")["notes"][0]["path"].is_null());  // the id fails the file-name rule
  // A requester with no neighbours still gets a full reply, with every array empty.
  Json lonely = ask("term-z", "list");
  for (const char* array : {"browsers", "connections", "diagrams", "htmls", "notes"}) EXPECT_EQ(lonely[array], Json::array());
}

TEST_F(ConversationTest, SendRefusals) {
  sync({{"term-a", {"term-b"}}}, {{"term-a", "A"}, {"term-b", "Dev"}}, Json::object());
  // A missing message is refused before any target is looked at.
  EXPECT_EQ(ask("term-a", "send"), error_reply("mensagem vazia"));
  // A target matches only by exact id or exact label. "dev" and " Dev" differ in case or spacing,
  // and term-c is not a neighbour.
  for (const char* target : {"dev", " Dev", "term-c"})
    EXPECT_EQ(ask("term-a", "send", {{"message", "m"}, {"target", target}}), error_reply("nenhum destino conectado correspondente"))
        << target;
  // term-x has no neighbours, so an untargeted send finds no destination.
  EXPECT_EQ(ask("term-x", "send", {{"message", "m"}}), error_reply("nenhum destino conectado correspondente"));
  // Refused sends leave no pending reply and emit no event.
  EXPECT_TRUE(pending().empty());
  EXPECT_TRUE(sink.events().empty());
}

TEST_F(ConversationTest, AnEmptyMessageIsStillSent) {
  sync({{"term-a", {"term-b"}}}, Json::object(), Json::object());
  // An empty string counts as a message, unlike a missing one, so the send goes through and
  // records term-b as waiting to answer term-a.
  EXPECT_EQ(ask("term-a", "send", {{"message", ""}, {"target", "term-b"}}), (Json{{"ok", true}, {"sent", 0}}));
  EXPECT_EQ(pending(), (std::map<std::string, std::string>{{"term-b", "term-a"}}));
}

TEST_F(ConversationTest, SendWithoutTargetAddressesEveryNeighbour) {
  sync({{"term-a", {"term-b", "note-1"}}}, {{"term-b", "B"}}, {{"term-b", "terminal"}, {"note-1", "note"}});
  // Without a target, every neighbour is addressed whatever its kind, including the note. Activity
  // events follow neighbour order.
  EXPECT_EQ(ask("term-a", "send", {{"message", "oi"}}), (Json{{"ok", true}, {"sent", 0}}));
  EXPECT_EQ(pending(), (std::map<std::string, std::string>{{"term-b", "term-a"}, {"note-1", "term-a"}}));
  EXPECT_EQ(activity(), (std::vector<std::string>{"term-a>term-b:on", "term-a>note-1:on"}));
}

TEST_F(ConversationTest, TargetsMatchByIdOrLabelAndOneLabelMayNameTwo) {
  // "Dev" labels both term-b and term-c, so one send addresses both. The second send reaches
  // term-d by id.
  sync({{"term-a", {"term-b", "term-c", "term-d"}}}, {{"term-b", "Dev"}, {"term-c", "Dev"}, {"term-d", "Ops"}},
       Json::object());
  ask("term-a", "send", {{"message", "m"}, {"target", "Dev"}});
  ask("term-a", "send", {{"message", "m"}, {"target", "term-d"}});
  EXPECT_EQ(activity(), (std::vector<std::string>{"term-a>term-b:on", "term-a>term-c:on", "term-a>term-d:on"}));
}

TEST_F(ConversationTest, ASecondRequesterReplacesTheFirstAndGetsTheReply) {
  // term-b is reachable from both term-a and term-c, so two requesters can compete for its reply.
  sync({{"term-a", {"term-b"}}, {"term-c", {"term-b"}}, {"term-b", {"term-a", "term-c"}}},
       {{"term-a", "A"}, {"term-b", "B"}, {"term-c", "C"}}, Json::object());
  ask("term-a", "send", {{"message", "1"}});
  ask("term-a", "send", {{"message", "again"}});  // same requester: nothing to switch off
  // term-b already owes term-a a reply, so term-a's activity is switched off before term-c's is
  // switched on. Only the newer requester stays in pending.
  ask("term-c", "send", {{"message", "2"}, {"target", "B"}});
  EXPECT_EQ(activity(),
            (std::vector<std::string>{"term-a>term-b:on", "term-a>term-b:on", "term-a>term-b:off", "term-c>term-b:on"}));
  EXPECT_EQ(pending(), (std::map<std::string, std::string>{{"term-b", "term-c"}}));

  sink.clear();
  // The reply goes to term-c, the one requester left. It switches that activity off and clears the
  // pending entry.
  EXPECT_EQ(ask("term-b", "reply", {{"message", "feito"}}), (Json{{"ok", true}, {"sent", 0}}));
  EXPECT_EQ(activity(), (std::vector<std::string>{"term-c>term-b:off"}));
  EXPECT_TRUE(pending().empty());
  EXPECT_EQ(ask("term-b", "reply", {{"message", "de novo"}}), error_reply("ninguém está aguardando resposta sua"));
  // With nobody waiting, a missing message still gives "resposta vazia", so the message check runs
  // before the pending lookup.
  EXPECT_EQ(ask("term-b", "reply"), error_reply("resposta vazia"));
  // Neither refusal emits an activity event.
  EXPECT_EQ(activity().size(), 1u);
}

TEST_F(ConversationTest, PendingRepliesOutliveAWorkspaceSwitch) {
  sync({{"term-a", {"term-b"}}}, Json::object(), Json::object());
  ask("term-a", "send", {{"message", "m"}});
  // Syncing another workspace with an empty graph does not clear pending_replies, so term-b can
  // still answer.
  sync(Json::object(), Json::object(), Json::object(), "ws-other");
  EXPECT_EQ(ask("term-b", "reply", {{"message", "r"}}), (Json{{"ok", true}, {"sent", 0}}));
}

}  // namespace
}  // namespace nalvo::bridge::testing
