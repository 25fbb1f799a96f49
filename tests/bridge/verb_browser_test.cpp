// The verb browser: reuse of a connected browser, new browser labels, the open event.
#include <gtest/gtest.h>

#include "bridge_fixture.hpp"

namespace nalvo::bridge::testing {
namespace {

// Fixture graph: term-a's neighbours are note-1, browser-1 and browser-2, in that order, while
// browser-3 ("Outro") is connected only to term-b, so term-a cannot reach it.
class BrowserVerbTest : public BridgeFixture, public ::testing::Test {
 protected:
  BrowserVerbTest() {
    sync({{"term-a", {"note-1", "browser-1", "browser-2"}}, {"term-b", {"browser-3"}}},
         {{"term-a", "Alpha"}, {"term-b", "Beta"}, {"browser-1", "Docs"}, {"browser-2", "App"}, {"browser-3", "Outro"}},
         {{"term-a", "terminal"}, {"term-b", "terminal"}, {"note-1", "note"}, {"browser-1", "browser"},
          {"browser-2", "browser"}, {"browser-3", "browser"}});
  }
};

TEST_F(BrowserVerbTest, ReusesAConnectedBrowserInNeighbourOrder) {
  Json first = ask("term-a", "browser", {{"url", " localhost:3000 "}});
  EXPECT_EQ(first, (Json{{"cdp", "http://127.0.0.1:9333"}, {"created", false}, {"label", "Docs"}, {"ok", true},
                         {"url", "http://localhost:3000"}}));
  // A target matches a connected browser either by label ("App") or, as in the next line, by node
  // id ("browser-2"). Both name the same node.
  Json second = ask("term-a", "browser", {{"url", "x.com"}, {"target", "App"}});
  EXPECT_EQ(second["label"], "App");
  EXPECT_EQ(ask("term-a", "browser", {{"url", "x.com"}, {"target", "browser-2"}})["label"], "App");

  auto events = sink.events_named("nalvo-browser-open");
  // Reusing a browser still emits an open event, so the three asks give three events, in request
  // order.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].payload, (Json{{"workspace_id", "ws-test"}, {"requester_id", "term-a"}, {"node_id", "browser-1"},
                                     {"label", "Docs"}, {"url", "http://localhost:3000"}, {"created", false}}));
  EXPECT_EQ(events[1].payload["node_id"], "browser-2");
}

TEST_F(BrowserVerbTest, ATargetMustMatchExactlyAndBeConnected) {
  // Matching is exact. "app" differs in case, " App" has a leading space, and "Outro" is a browser
  // that term-a is not connected to, so all three are refused.
  for (const char* target : {"app", "Outro", " App"})
    EXPECT_EQ(ask("term-a", "browser", {{"url", "x.com"}, {"target", target}}),
              error_reply(std::string("nenhum navegador conectado chamado \"") + target + "\""));
  // A refused target emits no open event.
  EXPECT_TRUE(sink.events().empty());
}

TEST_F(BrowserVerbTest, WithoutAConnectedBrowserANewOneIsLabelledFromTheHost) {
  // term-a's only neighbour has a kind other than "browser", so nothing is connected and a new
  // browser is made. Its label comes from the url's host and port. "localhost:5173" is taken by
  // term-x, and "LOCALHOST:5173-2" by note-x, compared without regard to case. The next free label
  // is therefore "localhost:5173-3". Neither term-x nor note-x is a neighbour, so labels across
  // the whole graph are checked.
  sync({{"term-a", {"browser-9"}}},
       {{"term-a", "Alpha"}, {"term-x", "localhost:5173"}, {"note-x", "LOCALHOST:5173-2"}, {"browser-9", "Elsewhere"}},
       {{"term-a", "terminal"}, {"term-x", "terminal"}, {"note-x", "note"}, {"browser-9", "not-a-browser"}});
  Json reply = ask("term-a", "browser", {{"url", "http://localhost:5173/"}});
  EXPECT_EQ(reply, (Json{{"cdp", "http://127.0.0.1:9333"}, {"created", true}, {"label", "localhost:5173-3"}, {"ok", true},
                         {"url", "http://localhost:5173/"}}));
  auto events = sink.events_named("nalvo-browser-open");
  ASSERT_EQ(events.size(), 1u);
  const std::string id = events[0].payload["node_id"];
  EXPECT_EQ(id.rfind("browser-", 0), 0u) << id;
  EXPECT_EQ(events[0].payload["created"], true);
}

TEST_F(BrowserVerbTest, Refusals) {
  // A whitespace-only url and a missing url both give the usage text.
  EXPECT_EQ(ask("term-a", "browser", {{"url", "  "}}), error_reply("uso: nalvo browser [nome] <url>"));
  EXPECT_EQ(ask("term-a", "browser"), error_reply("uso: nalvo browser [nome] <url>"));
  // A requester that the synced graph does not name gets the focus refusal.
  EXPECT_EQ(ask("term-z", "browser", {{"url", "x.com"}}),
            error_reply("seu workspace nao esta em foco no canvas — o navegador so abre no workspace ativo"));
  // Passing std::nullopt as the fourth sync argument leaves no active workspace.
  sync({{"term-a", Json::array()}}, {{"term-a", "Alpha"}}, Json::object(), std::nullopt);
  EXPECT_EQ(ask("term-a", "browser", {{"url", "x.com"}}), error_reply("sem workspace ativo"));
  EXPECT_TRUE(sink.events().empty());
}

}  // namespace
}  // namespace nalvo::bridge::testing
