// The verbs note, html and diagram: labels, contents, files, events and refusals.
#include <gtest/gtest.h>

#include "bridge_fixture.hpp"
#include "store/data_paths.hpp"

namespace nalvo::bridge::testing {
namespace {

using nalvo::testing::read_file;

// The default diagram has two boxes joined by one arrow, and its byte length is pinned at 95
// below.
const std::string kDefaultDiagram =
    R"({"boxes":[{"id":"a","text":"Inicio"},{"id":"b","text":"Fim"}],"arrows":[{"from":"a","to":"b"}]})";

class CreateTest : public BridgeFixture, public ::testing::Test {
 protected:
  // term-p's "plano " and note-p's "Plano-2" occupy labels that later titles collide with.
  CreateTest() {
    sync({{"term-a", Json::array()}}, {{"term-a", "Alpha"}, {"term-p", "plano "}, {"note-p", "Plano-2"}},
         {{"term-a", "terminal"}, {"term-p", "terminal"}, {"note-p", "note"}});
  }

  // The one creation event sent so far.
  Json created_event(const std::string& name) {
    // Exactly one event is expected. If there is none, a null Json is returned so the calling test
    // can go on and report its own failures.
    auto events = sink.events_named(name);
    EXPECT_EQ(events.size(), 1u) << name;
    return events.empty() ? Json() : events.front().payload;
  }
};

// Labels held by html, diagram, browser or kindless nodes do not block a title. Only labels of
// notes and terminals count, and the title is trimmed.
TEST_F(CreateTest, LabelsSkipNotesAndTerminalsOnly) {
  sync({{"term-a", Json::array()}},
       {{"term-a", "Alpha"}, {"html-x", "Relatorio"}, {"diagram-x", "Fluxo"}, {"browser-x", "Plano"}, {"nokind", "Plano"}},
       {{"term-a", "terminal"}, {"html-x", "html"}, {"diagram-x", "diagram"}, {"browser-x", "browser"}});
  EXPECT_EQ(ask("term-a", "note", {{"title", "  Plano  "}})["label"], "Plano");
  EXPECT_EQ(ask("term-a", "html", {{"title", "Relatorio"}})["label"], "Relatorio");
  EXPECT_EQ(ask("term-a", "diagram", {{"title", "Fluxo"}})["label"], "Fluxo");
}

TEST_F(CreateTest, ATakenTitleGetsTheNextFreeNumber) {
  // After trimming and case folding, "Plano" clashes with term-p's "plano ", and "Plano-2" is
  // note-p's, so the next free number is 3.
  EXPECT_EQ(ask("term-a", "note", {{"title", "Plano"}})["label"], "Plano-3");
  sync({{"term-a", Json::array()}}, {{"term-a", "Alpha"}, {"term-p", "plano "}}, {{"term-a", "terminal"}, {"term-p", "terminal"}});
  // Without note-p, the "-2" suffix is free again.
  EXPECT_EQ(ask("term-a", "note", {{"title", "  Plano  "}})["label"], "Plano-2");
  // Full Unicode case folding: ÉTÉ and été are the same label.
  sync({{"term-a", Json::array()}}, {{"term-a", "Alpha"}, {"note-e", " été"}}, {{"term-a", "terminal"}, {"note-e", "note"}});
  EXPECT_EQ(ask("term-a", "note", {{"title", "ÉTÉ"}})["label"], "ÉTÉ-2");
}

TEST_F(CreateTest, NoteWritesItsFileAndTellsThePage) {
  // Non-blank content is stored as given, with its surrounding spaces kept.
  Json reply = ask("term-a", "note", {{"title", "Ideias"}, {"message", "  texto  "}});
  ASSERT_EQ(reply["ok"], true) << reply;
  Json event = created_event("nalvo-note-created");
  const std::string node_id = event["node_id"];
  EXPECT_EQ(node_id.rfind("note-", 0), 0u);
  EXPECT_TRUE(store::check_node_id(node_id));
  const auto path = home.data_root() / "notes" / "ws-test" / (node_id + ".md");
  EXPECT_EQ(reply, (Json{{"label", "Ideias"}, {"ok", true}, {"path", path.string()}}));
  EXPECT_EQ(read_file(path), "  texto  ");
  EXPECT_EQ(event, (Json{{"workspace_id", "ws-test"}, {"requester_id", "term-a"}, {"node_id", node_id},
                         {"label", "Ideias"}, {"content", "  texto  "}}));
  // The payload keeps insertion order, and the page's event is expected with exactly these keys in
  // this order.
  std::vector<std::string> keys;
  for (auto& [key, value] : event.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"workspace_id", "requester_id", "node_id", "label", "content"}));
}

TEST_F(CreateTest, BlankOrMissingContentGivesTheDefault) {
  struct Case {
    const char* verb;
    Json extra;
    const char* event;
    std::string content;
  };
  const std::string html =
      "<!doctype html>\n"
      "<html lang=\"pt-br\"><head><meta charset=\"utf-8\">\n"
      "<title>Painel</title></head>\n"
      "<body style=\"font-family:system-ui,sans-serif;margin:0;padding:24px;color:#e5e5e5;background:#141414\">\n"
      "<h1 style=\"color:#5eead4\">Painel</h1>\n"
      "<p style=\"color:#aaa\">Conteudo sendo gerado…</p>\n"
      "</body></html>\n";
  // A blank note message gives "# <title>\n", and a missing html gives a page that embeds the
  // title. A blank or missing diagram gives kDefaultDiagram. Non-blank diagram text is trimmed but
  // otherwise kept.
  const Case cases[] = {
      {"note", {{"title", "Painel"}, {"message", "   "}}, "nalvo-note-created", "# Painel\n"},
      {"html", {{"title", "Painel"}}, "nalvo-html-created", html},
      {"diagram", {{"title", "Painel"}, {"diagram", " \t "}}, "nalvo-diagram-created", kDefaultDiagram},
      {"diagram", {{"title", "Painel"}}, "nalvo-diagram-created", kDefaultDiagram},
      {"diagram", {{"title", "Painel"}, {"diagram", "  {\"boxes\": []}  "}}, "nalvo-diagram-created", "{\"boxes\": []}"},
  };
  EXPECT_EQ(kDefaultDiagram.size(), 95u);
  for (const Case& c : cases) {
    sink.clear();
    Json reply = ask("term-a", c.verb, c.extra);
    ASSERT_EQ(reply["ok"], true) << reply;
    EXPECT_EQ(read_file(reply["path"].get<std::string>()), c.content) << c.verb << " " << c.extra;
    EXPECT_EQ(created_event(c.event)["content"], c.content);
  }
}

TEST_F(CreateTest, DiagramPathEndsInTheNodeId) {
  Json reply = ask("term-a", "diagram", {{"title", "Fluxo"}});
  const std::string id = created_event("nalvo-diagram-created")["node_id"];
  // Every generated diagram node id is expected to be 21 characters long.
  EXPECT_EQ(id.size(), 21u);
  const std::string path = reply["path"];
  EXPECT_TRUE(path.ends_with("/diagrams/ws-test/" + id + ".diagram.json")) << path;
}

TEST_F(CreateTest, Refusals) {
  const std::string focus_note = "seu workspace nao esta em foco no canvas — a criacao de notas so funciona no workspace ativo";
  const std::string diagram_shape = "o diagrama precisa ser um objeto JSON {boxes:[...],arrows:[...]}";
  struct Case {
    const char* from;
    const char* verb;
    Json extra;
    std::string error;
  };
  // The cases cover a missing, blank or null title (each verb's usage text) and a requester
  // outside the focused workspace. They also cover diagram text that is not a JSON object: an
  // array, invalid JSON, null and a string.
  const Case cases[] = {
      {"term-a", "note", Json::object(), "uso: nalvo note <titulo> [conteudo inicial]"},
      {"term-a", "html", {{"title", "   "}}, "uso: nalvo html <titulo> [html inicial]"},
      {"term-a", "diagram", {{"title", nullptr}}, "uso: nalvo diagram <titulo> [json {boxes,arrows}]"},
      {"term-z", "note", {{"title", "x"}}, focus_note},
      {"term-z", "html", {{"title", "x"}},
       "seu workspace nao esta em foco no canvas — a criacao de paginas HTML so funciona no workspace ativo"},
      {"term-z", "diagram", {{"title", "x"}},
       "seu workspace nao esta em foco no canvas — a criacao de diagramas so funciona no workspace ativo"},
      {"term-a", "diagram", {{"title", "x"}, {"diagram", "[1,2]"}}, diagram_shape},
      {"term-a", "diagram", {{"title", "x"}, {"diagram", "{bad"}}, diagram_shape},
      {"term-a", "diagram", {{"title", "x"}, {"diagram", "null"}}, diagram_shape},
      {"term-a", "diagram", {{"title", "x"}, {"diagram", "\"text\""}}, diagram_shape},
  };
  for (const Case& c : cases) EXPECT_EQ(ask(c.from, c.verb, c.extra), error_reply(c.error)) << c.verb << c.extra;
  EXPECT_TRUE(sink.events().empty());
  // No refusal creates the diagrams folder.
  EXPECT_FALSE(std::filesystem::exists(home.data_root() / "diagrams"));
}

TEST_F(CreateTest, WorkspaceTestsComeBeforeTheContentTest) {
  sync({{"term-a", Json::array()}}, {{"term-a", "Alpha"}}, Json::object(), std::nullopt);
  // With no active workspace, the workspace error wins over the malformed diagram.
  EXPECT_EQ(ask("term-a", "diagram", {{"title", "x"}, {"diagram", "{bad"}}), error_reply("sem workspace ativo"));
  sync({{"term-a", Json::array()}}, {{"term-a", "Alpha"}}, Json::object(), "WS_Bad");
  // A workspace id that fails the character rule is refused by name.
  EXPECT_EQ(ask("term-a", "note", {{"title", "x"}}), error_reply("id de workspace inválido (caracteres): WS_Bad"));
}

TEST_F(CreateTest, AFailedWriteIsReportedWithItsPrefix) {
  // A file where the workspace folder should be: the resolver takes it as present, the write fails.
  std::filesystem::create_directories(home.data_root() / "notes");
  nalvo::testing::write_file(home.data_root() / "notes" / "ws-test", "not a folder");
  Json reply = ask("term-a", "note", {{"title", "x"}});
  ASSERT_EQ(reply["ok"], false);
  // A write failure is reported as an error beginning "gravar nota: ", and no creation event is
  // sent.
  EXPECT_EQ(reply["error"].get<std::string>().rfind("gravar nota: ", 0), 0u) << reply;
  EXPECT_TRUE(sink.events().empty());
}

}  // namespace
}  // namespace nalvo::bridge::testing
