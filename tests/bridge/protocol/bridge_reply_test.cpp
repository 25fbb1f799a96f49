// Reply lines: the exact bytes of every shape, key order, escapes and the serialisation fallback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/protocol/bridge_reply.hpp"

namespace nalvo::bridge {
namespace {

TEST(WriteReply, writesEachShapeWithSortedKeys) {
  struct Case {
    const char* name;
    BridgeReply reply;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"error", ErrorReply{"token inválido"}, R"({"error":"token inválido","ok":false})"},
      {"sent", SentReply{2}, R"({"ok":true,"sent":2})"},
      {"sent none", SentReply{0}, R"({"ok":true,"sent":0})"},
      {"created", CreatedReply{"Nota 2", "/home/u/.nalvo/notes/ws-1/note-1.md"},
       R"({"label":"Nota 2","ok":true,"path":"/home/u/.nalvo/notes/ws-1/note-1.md"})"},
      {"browser", BrowserReply{kBrowserCdpUrl, true, "Browser", "https://example.com/"},
       R"({"cdp":"http://127.0.0.1:9333","created":true,"label":"Browser","ok":true,"url":"https://example.com/"})"},
      {"browser reused", BrowserReply{kBrowserCdpUrl, false, "B", "about:blank"},
       R"({"cdp":"http://127.0.0.1:9333","created":false,"label":"B","ok":true,"url":"about:blank"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(write_reply(c.reply), c.expected) << c.name;
}

TEST(WriteReply, writesAListReplyByteForByte) {
  ListReply one_neighbour;
  one_neighbour.connections = {{"terminal-abc-1234", "Claude"}};
  one_neighbour.self = {"terminal-xyz-0000", "Eu"};
  EXPECT_EQ(write_reply(one_neighbour),
            R"({"browsers":[],"connections":[{"id":"terminal-abc-1234","label":"Claude"}],)"
            R"("diagrams":[],"htmls":[],"notes":[],"ok":true,"self":{"id":"terminal-xyz-0000","label":"Eu"}})");

  ListReply everything;
  everything.browsers = {{kBrowserCdpUrl, "browser-1", "Web"}};
  everything.connections = {{"t-1", "A"}, {"t-2", "B"}};
  everything.diagrams = {{"diagram-1", "Fluxo", "/d/diagram-1.diagram.json"}};
  everything.htmls = {{"html-1", "Página", std::nullopt}};
  everything.notes = {{"note-1", "Nota", "/n/note-1.md"}, {"note-2", "Outra", std::nullopt}};
  everything.self = {"t-0", "t-0"};
  EXPECT_EQ(write_reply(everything),
            R"({"browsers":[{"cdp":"http://127.0.0.1:9333","id":"browser-1","label":"Web"}],)"
            R"("connections":[{"id":"t-1","label":"A"},{"id":"t-2","label":"B"}],)"
            R"("diagrams":[{"id":"diagram-1","label":"Fluxo","path":"/d/diagram-1.diagram.json"}],)"
            R"("htmls":[{"id":"html-1","label":"Página","path":null}],)"
            R"("notes":[{"id":"note-1","label":"Nota","path":"/n/note-1.md"},{"id":"note-2","label":"Outra","path":null}],)"
            R"("ok":true,"self":{"id":"t-0","label":"t-0"}})");
}

TEST(WriteReply, sortsKeysByTheirBytesAtEveryLevelWhateverTheInsertionOrder) {
  Json reply{{"ok", true}, {"b", Json{{"z", 1}, {"Z", 2}, {"a", Json::array({Json{{"y", 1}, {"x", 2}}})}}},
             {"_", -3}, {"é", 1}, {"ab", nullptr}, {"a", false}};
  EXPECT_EQ(write_reply(reply), R"({"_":-3,"a":false,"ab":null,"b":{"Z":2,"a":[{"x":2,"y":1}],"z":1},"ok":true,"é":1})");
}

TEST(WriteReply, escapesOnlyQuotesBackslashesAndControls) {
  std::string text = "a\"b\\c/d\b\t\n\f\r\x01\x1f\x7f ação 😀 \u2028";
  EXPECT_EQ(write_reply(ErrorReply{text}),
            "{\"error\":\"a\\\"b\\\\c/d\\b\\t\\n\\f\\r\\u0001\\u001f\x7f ação 😀 \u2028\",\"ok\":false}");
}

TEST(WriteReply, fallsBackToTheFixedTextWhenAValueCannotBeWritten) {
  EXPECT_EQ(write_reply(CreatedReply{"ok", "/home/\xff\xfe/x.md"}), R"({"ok":false,"error":"serialize"})");
  EXPECT_EQ(write_reply(Json{{"key\xc3", 1}}), R"({"ok":false,"error":"serialize"})");
  EXPECT_EQ(write_reply(Json::binary({1, 2})), R"({"ok":false,"error":"serialize"})");
}

TEST(ReplyLine, endsWithExactlyOneLineFeed) {
  EXPECT_EQ(reply_line(ErrorReply{"linha1\nlinha2"}), "{\"error\":\"linha1\\nlinha2\",\"ok\":false}\n");
  EXPECT_EQ(reply_line(SentReply{2}), "{\"ok\":true,\"sent\":2}\n");
  EXPECT_EQ(reply_line(Json{{"ok", false}, {"error", "x"}}), "{\"error\":\"x\",\"ok\":false}\n");
  EXPECT_EQ(reply_line(Json{{"bad", "\xff"}}), "{\"ok\":false,\"error\":\"serialize\"}\n");
}

TEST(ReplyToJson, givesTheObjectTheHandlerReturns) {
  Json list = reply_to_json(ListReply{});
  EXPECT_EQ(list["ok"], true);
  for (const char* key : {"browsers", "connections", "diagrams", "htmls", "notes"}) EXPECT_TRUE(list[key].is_array()) << key;
  EXPECT_EQ(list["self"], Json({{"id", ""}, {"label", ""}}));
  EXPECT_EQ(reply_to_json(SentReply{3})["sent"], 3u);
  Json error = reply_to_json(ErrorReply{"x"});
  EXPECT_EQ(error.size(), 2u);
  EXPECT_EQ(error["ok"], false);
}

}  // namespace
}  // namespace nalvo::bridge
