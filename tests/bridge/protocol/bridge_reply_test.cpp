// Reply lines: the exact bytes of every shape, key order, escapes and the serialisation fallback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/protocol/bridge_reply.hpp"
#include "common/json.hpp"

namespace nalvo::bridge {
namespace {

// Keys come out in byte order, so "error" precedes "ok", and "held" < "ok" < "refused" < "sent" <
// "shown"; empty held, shown and refused arrays are left out entirely, and non-ASCII text is
// written raw.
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
      {"sent, held, shown and refused",
       SentReply{1, {{"Dev", "Do you want \"this\"?"}, {"Rev", "❯ 1. Yes"}}, {"Shell"}, {"A", "B"}},
       R"({"held":[{"label":"Dev","question":"Do you want \"this\"?"},{"label":"Rev","question":"❯ 1. Yes"}],)"
       R"("ok":true,"refused":["A","B"],"sent":1,"shown":["Shell"]})"},
      {"only shown", SentReply{0, {}, {"S"}, {}}, R"({"ok":true,"sent":0,"shown":["S"]})"},
      {"created", CreatedReply{"Nota 2", "/home/u/.nalvo/notes/ws-1/note-1.md"},
       R"({"label":"Nota 2","ok":true,"path":"/home/u/.nalvo/notes/ws-1/note-1.md"})"},
      {"browser", BrowserReply{kBrowserCdpUrl, true, "Browser", "https://example.com/"},
       R"({"cdp":"http://127.0.0.1:9333","created":true,"label":"Browser","ok":true,"url":"https://example.com/"})"},
      {"browser reused", BrowserReply{kBrowserCdpUrl, false, "B", "about:blank"},
       R"({"cdp":"http://127.0.0.1:9333","created":false,"label":"B","ok":true,"url":"about:blank"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(write_reply(c.reply), c.expected) << c.name;
}

// Every kind of document lives in the folder "/d/", its files without an ending.
void give_test_folders(ListReply& reply) {
  // An empty ending makes each path just "/d/" followed by the id.
  for (auto array : {ListReply::Array::diagrams, ListReply::Array::htmls, ListReply::Array::notes})
    reply.set_folder(array, "/d/", "");
}

TEST(WriteReply, writesAListReplyByteForByte) {
  using Array = ListReply::Array;
  ListReply one_neighbour;
  one_neighbour.add(Array::connections, "terminal-abc-1234", "Claude");
  one_neighbour.set_self("terminal-xyz-0000", "Eu");
  // All five arrays are always written, even when empty, and connections carry only id and label.
  EXPECT_EQ(write_reply(one_neighbour),
            R"({"browsers":[],"connections":[{"id":"terminal-abc-1234","label":"Claude"}],)"
            R"("diagrams":[],"htmls":[],"notes":[],"ok":true,"self":{"id":"terminal-xyz-0000","label":"Eu"}})");

  // Added in neighbour order, kinds mixed; each array keeps its own items' order.
  ListReply everything;
  everything.set_self("t-0", "t-0");
  everything.add(Array::notes, "note-1", "Nota");
  everything.add(Array::connections, "t-1", "A");
  everything.add(Array::browsers, "browser-1", "Web");
  everything.add(Array::htmls, "no-file", "Página");
  everything.add(Array::diagrams, "diagram-1", "Fluxo", true);
  everything.add(Array::connections, "t-2", "B");
  everything.add(Array::notes, "n-2", "Outra");
  give_test_folders(everything);
  // Items added without the final true argument get "path":null, while diagram-1, flagged true,
  // gets folder plus id; browsers get the fixed cdp address instead of a path, and connections
  // have no path key.
  EXPECT_EQ(write_reply(everything),
            R"({"browsers":[{"cdp":"http://127.0.0.1:9333","id":"browser-1","label":"Web"}],)"
            R"("connections":[{"id":"t-1","label":"A"},{"id":"t-2","label":"B"}],)"
            R"("diagrams":[{"id":"diagram-1","label":"Fluxo","path":"/d/diagram-1"}],)"
            R"("htmls":[{"id":"no-file","label":"Página","path":null}],)"
            R"("notes":[{"id":"note-1","label":"Nota","path":null},{"id":"n-2","label":"Outra","path":null}],)"
            R"("ok":true,"self":{"id":"t-0","label":"t-0"}})");

  ListReply nothing;
  // With nothing set, self is written with an empty id and label.
  EXPECT_EQ(write_reply(nothing),
            R"({"browsers":[],"connections":[],"diagrams":[],"htmls":[],"notes":[],"ok":true,"self":{"id":"","label":""}})");
}

TEST(WriteReply, aLargeListKeepsEveryItemInOrder) {
  ListReply reply;
  std::string expected_notes;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = "doc-" + std::to_string(i);
    reply.add(ListReply::Array::notes, id, "L\"" + std::to_string(i), true);
    expected_notes += std::string(i ? "," : "") + R"({"id":")" + id + R"(","label":"L\")" + std::to_string(i) +
                      R"(","path":"/d/)" + id + R"("})";
  }
  give_test_folders(reply);
  const std::string written = write_reply(reply);
  // The label's quote is escaped in each of the 1000 items, and the notes array must appear as one
  // contiguous run in insertion order.
  EXPECT_NE(written.find(R"("notes":[)" + expected_notes + "]"), std::string::npos);
}

TEST(WriteReply, aDocumentPathIsItsFolderItsIdAndItsEnding) {
  using Array = ListReply::Array;
  ListReply reply;
  reply.add(Array::notes, "n-1", "A", true);
  reply.add(Array::notes, "n-2", "B", false);  // an id that names no file
  reply.add(Array::htmls, "h-1", "C", true);  // its array has no folder
  reply.set_folder(Array::notes, "/h/\"q\"\\é/", ".md");
  // The folder's quote and backslash are escaped in the path while é stays raw, and the ending
  // ".md" follows the id.
  EXPECT_NE(write_reply(reply).find(R"("notes":[{"id":"n-1","label":"A","path":"/h/\"q\"\\é/n-1.md"},)"
                                    R"({"id":"n-2","label":"B","path":null}])"),
            std::string::npos)
      << write_reply(reply);
  // h-1 is flagged as having a file, but its array has no folder, so its path is null too.
  EXPECT_NE(write_reply(reply).find(R"("htmls":[{"id":"h-1","label":"C","path":null}])"), std::string::npos);
  // needs_folder holds for notes, which has a flagged item, and not for diagrams, which has no
  // items.
  EXPECT_TRUE(reply.needs_folder(Array::notes));
  EXPECT_FALSE(reply.needs_folder(Array::diagrams));

  reply.set_folder(Array::htmls, "/h/\xff/", ".html");
  // One invalid byte anywhere, here in a folder, replaces the whole reply with the fixed fallback,
  // whose keys are not sorted.
  EXPECT_EQ(write_reply(reply), R"({"ok":false,"error":"serialize"})");
}

TEST(WriteReply, writtenFieldsGiveTheBytesOfTheirTexts) {
  using Array = ListReply::Array;
  ListReply built, written;
  built.set_self("t-0", "Eu \"0\"");
  built.add(Array::browsers, "b-1", "Web\n");
  built.add(Array::diagrams, "d-1", "Fluxo", true);
  built.set_folder(Array::diagrams, "/d/", ".diagram.json");
  std::string fields;
  // append_list_fields writes the escaped id and label once; add_written and set_self_written take
  // those bytes, and the result must equal the reply built from plain texts.
  ASSERT_TRUE(append_list_fields(fields, "t-0", "Eu \"0\""));
  written.set_self_written(fields);
  fields.clear();
  ASSERT_TRUE(append_list_fields(fields, "b-1", "Web\n"));
  written.add_written(Array::browsers, fields, "b-1", false);
  fields.clear();
  ASSERT_TRUE(append_list_fields(fields, "d-1", "Fluxo"));
  written.add_written(Array::diagrams, fields, "d-1", true);
  written.set_folder(Array::diagrams, "/d/", ".diagram.json");
  EXPECT_EQ(write_reply(written), write_reply(built));

  fields = "kept";
  // A lone UTF-8 lead byte makes it fail and leaves the buffer untouched.
  EXPECT_FALSE(append_list_fields(fields, "t", "\xc3"));
  EXPECT_EQ(fields, "kept");
}

TEST(WriteReply, escapesOnlyQuotesBackslashesAndControls) {
  std::string text = "a\"b\\c/d\b\t\n\f\r\x01\x1f\x7f ação 😀 \u2028";
  const std::string escaped = "a\\\"b\\\\c/d\\b\\t\\n\\f\\r\\u0001\\u001f\x7f ação 😀 \u2028";
  EXPECT_EQ(write_reply(ErrorReply{text}), "{\"error\":\"" + escaped + "\",\"ok\":false}");
  ListReply list;
  list.add(ListReply::Array::connections, "t", text);
  // Labels in a list go through the same escaping as error texts.
  EXPECT_NE(write_reply(list).find("{\"id\":\"t\",\"label\":\"" + escaped + "\"}"), std::string::npos);
}

// Texts are scanned eight bytes at a time: whatever needs care is found at every offset.
TEST(WriteReply, findsWhatNeedsEscapingAtEveryOffset) {
  const std::string specials[] = {"\"", "\\", "\x01", "\x1f", "\n", "\x7f", "é", "😀"};
  for (const std::string& special : specials) {
    // Filler of 17 bytes around the special puts it at offsets 0 to 17, on both sides of the
    // eight-byte block edges at 8 and 16; the library's own dump is the reference output.
    for (std::size_t at = 0; at <= 17; ++at) {
      const std::string text = std::string(at, 'a') + special + std::string(17 - at, 'b');
      EXPECT_EQ(write_reply(ErrorReply{text}), "{\"error\":" + Json(text).dump() + ",\"ok\":false}")
          << special << " at " << at;
    }
  }
  // A lone lead byte must be caught at any offset, not just at a block start.
  for (std::size_t at = 0; at <= 17; ++at) {
    const std::string broken = std::string(at, 'a') + "\xc3" + std::string(17 - at, 'b');
    EXPECT_EQ(write_reply(ErrorReply{broken}), R"({"ok":false,"error":"serialize"})") << at;
  }
}

TEST(WriteReply, fallsBackToTheFixedTextWhenAValueCannotBeWritten) {
  // Invalid UTF-8 in a path or a URL triggers the same fallback as in a label.
  EXPECT_EQ(write_reply(CreatedReply{"ok", "/home/\xff\xfe/x.md"}), R"({"ok":false,"error":"serialize"})");
  EXPECT_EQ(write_reply(BrowserReply{kBrowserCdpUrl, true, "B", "http://x/\xc3"}), R"({"ok":false,"error":"serialize"})");
  ListReply list;
  list.add(ListReply::Array::browsers, "b", "\xed\xa0\x80");  // a surrogate
  EXPECT_EQ(write_reply(list), R"({"ok":false,"error":"serialize"})");
}

TEST(ReplyLine, endsWithExactlyOneLineFeed) {
  EXPECT_EQ(reply_line(ErrorReply{"linha1\nlinha2"}), "{\"error\":\"linha1\\nlinha2\",\"ok\":false}\n");
  EXPECT_EQ(reply_line(SentReply{2}), "{\"ok\":true,\"sent\":2}\n");
  // The largest 64-bit count is written in full digits.
  EXPECT_EQ(reply_line(SentReply{18446744073709551615u}), "{\"ok\":true,\"sent\":18446744073709551615}\n");
  // The fallback line ends with one line feed too; a line feed inside a text is escaped, so each
  // reply stays one line.
  EXPECT_EQ(reply_line(ErrorReply{"\xff"}), "{\"ok\":false,\"error\":\"serialize\"}\n");
}

}  // namespace
}  // namespace nalvo::bridge
