// The verb list over the listing each sync prepares: texts that cannot be written, document
// folders, and a listing replaced while requests read it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bridge_fixture.hpp"

namespace nalvo::bridge::testing {
namespace {

const Json kSerializeFailure = {{"ok", false}, {"error", "serialize"}};

class ListTest : public BridgeFixture, public ::testing::Test {
 protected:
  // The reply line's bytes, as the server would send them.
  std::string list_bytes(const std::string& from) {
    return write_reply(handle_bridge_request(request_line(from, "list"), context()));
  }
};

TEST_F(ListTest, ATextThatCannotBeWrittenGivesTheFixedReply) {
  struct Case {
    const char* what;
    Json adjacency;
    Json labels;
    Json kinds;
    Json expected;  // null: an ordinary answer
  };
  const Case cases[] = {
      {"a neighbour's label", {{"term-a", {"term-b"}}}, {{"term-b", "\xff"}}, Json::object(), kSerializeFailure},
      {"a neighbour's id, with no label", {{"term-a", {"term-\xc3"}}}, Json::object(), Json::object(),
       kSerializeFailure},
      {"the requester's label", {{"term-a", {"term-b"}}}, {{"term-a", "\xed\xa0\x80"}}, Json::object(),
       kSerializeFailure},
      {"the label of a kind that is not listed", {{"term-a", {"text-1"}}}, {{"text-1", "\xff"}},
       {{"text-1", "text"}}, nullptr},
      {"the label of a node that is nobody's neighbour", {{"term-a", {"term-b"}}}, {{"term-z", "\xff"}},
       Json::object(), nullptr},
  };
  for (const Case& c : cases) {
    sync(c.adjacency, c.labels, c.kinds);
    Json reply = ask("term-a", "list");
    if (c.expected.is_null()) EXPECT_EQ(reply["ok"], true) << c.what << ": " << reply.dump();
    else EXPECT_EQ(reply, c.expected) << c.what;
  }
}

TEST_F(ListTest, TheRequesterIsFoundWhereverTheGraphNamesIt) {
  // A label without neighbours, neighbours under a kind that is not listed, or nowhere at all.
  sync({{"text-1", {"term-b", "term-b", "ghost"}}}, {{"term-a", "Alpha"}, {"term-b", "B"}}, {{"text-1", "text"}});
  EXPECT_EQ(ask("term-a", "list")["self"], (Json{{"id", "term-a"}, {"label", "Alpha"}}));
  EXPECT_EQ(ask("term-a", "list")["connections"], Json::array());
  Json text = ask("text-1", "list");
  EXPECT_EQ(text["self"], (Json{{"id", "text-1"}, {"label", "text-1"}}));
  EXPECT_EQ(text["connections"], (Json{{{"id", "term-b"}, {"label", "B"}},
                                       {{"id", "term-b"}, {"label", "B"}},
                                       {{"id", "ghost"}, {"label", "ghost"}}}));
  EXPECT_EQ(ask("term-q\"", "list")["self"], (Json{{"id", "term-q\""}, {"label", "term-q\""}}));
}

TEST_F(ListTest, AFolderIsMadeOnlyForAKindWithADocumentToShowInIt) {
  sync({{"term-a", {"note.bad", "html-1", "html-2"}}}, Json::object(),
       {{"note.bad", "note"}, {"html-1", "html"}, {"html-2", "html"}});
  Json reply = ask("term-a", "list");
  EXPECT_TRUE(reply["notes"][0]["path"].is_null());
  EXPECT_EQ(reply["htmls"][1]["path"], (home.data_root() / "html/ws-test/html-2.html").string());
  EXPECT_TRUE(std::filesystem::is_directory(home.data_root() / "html/ws-test"));
  EXPECT_FALSE(std::filesystem::exists(home.data_root() / "notes"));
  EXPECT_FALSE(std::filesystem::exists(home.data_root() / "diagrams"));

  // A folder removed since is made again by the next list.
  std::filesystem::remove_all(home.data_root() / "html");
  EXPECT_EQ(ask("term-a", "list")["htmls"][0]["path"], (home.data_root() / "html/ws-test/html-1.html").string());
  EXPECT_TRUE(std::filesystem::is_directory(home.data_root() / "html/ws-test"));
}

// Requests read the listing without the lock while the page replaces it: each answer is one
// whole graph, old or new, never a mixture (run under TSan by the sanitizer script).
TEST_F(ListTest, ARequestSeesOneWholeGraphWhileThePageReplacesIt) {
  Json labels_one = {{"term-a", "One"}}, labels_two = {{"term-a", "Two"}};
  Json neighbours_one = Json::array(), neighbours_two = Json::array();
  Json kinds_two = Json::object();
  for (int i = 0; i < 200; ++i) {
    const std::string terminal = "term-" + std::to_string(i), note = "note-" + std::to_string(i);
    neighbours_one.push_back(terminal);
    labels_one[terminal] = "um " + std::to_string(i);
    neighbours_two.push_back(note);
    labels_two[note] = "dois " + std::to_string(i);
    kinds_two[note] = "note";
  }
  const Json adjacency_one = {{"term-a", neighbours_one}}, adjacency_two = {{"term-a", neighbours_two}};
  sync(adjacency_one, labels_one, Json::object());
  const std::string reply_one = list_bytes("term-a");
  sync(adjacency_two, labels_two, kinds_two);
  const std::string reply_two = list_bytes("term-a");
  ASSERT_NE(reply_one, reply_two);

  std::atomic<bool> done{false};
  std::thread page([&] {
    for (int i = 0; !done; ++i)
      if (i % 2 == 0) sync(adjacency_one, labels_one, Json::object());
      else sync(adjacency_two, labels_two, kinds_two);
  });
  int seen_one = 0, seen_two = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string reply = list_bytes("term-a");
    if (reply == reply_one) ++seen_one;
    else if (reply == reply_two) ++seen_two;
    else ADD_FAILURE() << "a mixed reply: " << reply.substr(0, 200);
  }
  done = true;
  page.join();
  EXPECT_EQ(seen_one + seen_two, 300);
}

}  // namespace
}  // namespace nalvo::bridge::testing
