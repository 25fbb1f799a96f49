// The request line the companion writes for each verb: compact, keys sorted, absent keys left out.
#include <gtest/gtest.h>

#include "cli/cli_fixture.hpp"

namespace nalvo::testing {
namespace {

TEST(CliRequest, EachVerbWritesItsFieldsInByteOrder) {
  // Keys come out in byte order. Extra words after list are ignored. send with one word sends only
  // a message; with more, the first word is the target and the rest are joined by single spaces,
  // with an empty message kept as "". reply joins every word and keeps spaces inside a word. note
  // and html add a title and an optional message. browser takes a url, or a target and a url, and
  // drops any further words.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"list"}, R"({"from":"terminal-lq2x5k-a1b2","token":"31415926535","verb":"list"})"},
      {{"list", "extra", "words"}, R"({"from":"terminal-lq2x5k-a1b2","token":"31415926535","verb":"list"})"},
      {{"send", "oi"}, R"({"from":"terminal-lq2x5k-a1b2","message":"oi","token":"31415926535","verb":"send"})"},
      {{"send", "Dev", "faz", "o", "teste"},
       R"({"from":"terminal-lq2x5k-a1b2","message":"faz o teste","target":"Dev","token":"31415926535","verb":"send"})"},
      {{"send", "Dev", ""},
       R"({"from":"terminal-lq2x5k-a1b2","message":"","target":"Dev","token":"31415926535","verb":"send"})"},
      {{"reply", "pronto"}, R"({"from":"terminal-lq2x5k-a1b2","message":"pronto","token":"31415926535","verb":"reply"})"},
      {{"reply", "tudo  certo", "aqui"},
       R"({"from":"terminal-lq2x5k-a1b2","message":"tudo  certo aqui","token":"31415926535","verb":"reply"})"},
      {{"note", "Plano"}, R"({"from":"terminal-lq2x5k-a1b2","title":"Plano","token":"31415926535","verb":"note"})"},
      {{"note", "Plano", "# Plano", "texto"},
       R"({"from":"terminal-lq2x5k-a1b2","message":"# Plano texto","title":"Plano","token":"31415926535","verb":"note"})"},
      {{"html", "Painel"}, R"({"from":"terminal-lq2x5k-a1b2","title":"Painel","token":"31415926535","verb":"html"})"},
      {{"html", "Painel", "<h1>oi</h1>"},
       R"({"from":"terminal-lq2x5k-a1b2","message":"<h1>oi</h1>","title":"Painel","token":"31415926535","verb":"html"})"},
      {{"diagram", "Fluxo"}, R"({"from":"terminal-lq2x5k-a1b2","title":"Fluxo","token":"31415926535","verb":"diagram"})"},
      // The diagram words travel as one JSON string, not parsed.
      {{"diagram", "Fluxo", "{\"boxes\":[]}", "x"},
       R"({"diagram":"{\"boxes\":[]} x","from":"terminal-lq2x5k-a1b2","title":"Fluxo","token":"31415926535","verb":"diagram"})"},
      {{"browser", "localhost:3000"},
       R"({"from":"terminal-lq2x5k-a1b2","token":"31415926535","url":"localhost:3000","verb":"browser"})"},
      {{"browser", "Nav", "http://x", "ignored", "too"},
       R"({"from":"terminal-lq2x5k-a1b2","target":"Nav","token":"31415926535","url":"http://x","verb":"browser"})"},
  };
  for (const auto& [words, line] : cases) {
    SCOPED_TRACE(words.front() + " with " + std::to_string(words.size() - 1) + " words");
    // The reply only has to let the run finish; what is checked is the request line the bridge
    // received, ending in one line feed.
    Exchanged exchanged = exchange_with_cli(words, "{\"ok\":true,\"sent\":1}\n");
    EXPECT_EQ(exchanged.request, line + "\n");
  }
}

TEST(CliRequest, TextNeedingEscapesStaysOnOneLine) {
  Exchanged exchanged =
      exchange_with_cli({"reply", "linha 1\nlinha 2\t\"citação\" \\ \x01\x1f fim"}, "{\"ok\":true,\"sent\":1}\n");
  EXPECT_EQ(exchanged.request,
            "{\"from\":\"terminal-lq2x5k-a1b2\",\"message\":\"linha 1\\nlinha 2\\t\\\"citação\\\" \\\\ "
            "\\u0001\\u001f fim\",\"token\":\"31415926535\",\"verb\":\"reply\"}\n");
}

TEST(CliRequest, WordsThatAreNotUtf8AreSentWithReplacementCharacters) {
  // The bridge drops a line that is not UTF-8 without answering; the run must not hang on it.
  Exchanged exchanged = exchange_with_cli({"reply", "a\xff" "b"}, "{\"ok\":true,\"sent\":1}\n");
  // The invalid byte arrives as the UTF-8 replacement character, so the bridge gets a valid line,
  // answers it, and the run exits 0.
  EXPECT_EQ(exchanged.request, "{\"from\":\"terminal-lq2x5k-a1b2\",\"message\":\"a\xef\xbf\xbd" "b\","
                               "\"token\":\"31415926535\",\"verb\":\"reply\"}\n");
  EXPECT_EQ(exchanged.run.exit_code, 0);
}

}  // namespace
}  // namespace nalvo::testing
