// Request decoding: the recorded vector table, decoded records, nesting, and robustness.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "bridge/protocol/bridge_request.hpp"
#include "common/json.hpp"

namespace nalvo::bridge {
namespace {

struct VectorCase {
  // The row's line in the file, which also names the test instance.
  int line_number;
  std::string request;
  std::string expected;  // "OK" or the decoder's message
};

// Each line: the request text and the outcome, both JSON-encoded, tab-separated.
std::vector<VectorCase> load_vectors() {
  // NALVO_TEST_DATA_DIR comes from the build; a missing file yields no cases, which holdsEveryCase
  // catches.
  std::ifstream file(std::string(NALVO_TEST_DATA_DIR) + "/bridge-request-decoding.tsv");
  std::vector<VectorCase> cases;
  std::string line;
  // number counts every line, skipped ones included, so instance names match file lines.
  for (int number = 1; std::getline(file, line); ++number) {
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    cases.push_back({number, Json::parse(line.substr(0, tab)).get<std::string>(),
                     Json::parse(line.substr(tab + 1)).get<std::string>()});
  }
  return cases;
}

const std::vector<VectorCase>& vectors() {
  // Loaded once and shared by the parameterised suite and the damage test.
  static const std::vector<VectorCase> cases = load_vectors();
  return cases;
}

std::string outcome(std::string_view text) {
  auto result = decode_bridge_request(text);
  // Success maps to "OK" and failure to the decoder's message, the same form as the table's
  // expected column.
  return result ? "OK" : result.error();
}

class DecodingVectors : public ::testing::TestWithParam<VectorCase> {};

TEST_P(DecodingVectors, answersTheRecordedOutcome) {
  EXPECT_EQ(outcome(GetParam().request), GetParam().expected) << "request: " << GetParam().request;
}

INSTANTIATE_TEST_SUITE_P(Table, DecodingVectors, ::testing::ValuesIn(vectors()),
                         [](const auto& info) { return "line_" + std::to_string(info.param.line_number); });

// Pins the row count, so a truncated or missing table fails instead of quietly running fewer
// cases.
TEST(DecodingVectorsFile, holdsEveryCase) { EXPECT_EQ(vectors().size(), 140u); }

TEST(DecodeBridgeRequest, readsEveryFieldOfTheObjectForm) {
  auto result = decode_bridge_request(
      R"({"url":"http://x","token":"t","from":"term-1","verb":"send","target":"alvo",)"
      R"("message":"linha1\nlinha2 \"aspas\" a\u00e7\u00e3o \ud83d\ude00","title":"T","diagram":"{\"boxes\":[]}"})");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->token, "t");
  EXPECT_EQ(result->from, "term-1");
  EXPECT_EQ(result->verb, "send");
  EXPECT_EQ(result->target, "alvo");
  EXPECT_EQ(result->message, "linha1\nlinha2 \"aspas\" ação 😀");
  EXPECT_EQ(result->title, "T");
  EXPECT_EQ(result->diagram, R"({"boxes":[]})");
  EXPECT_EQ(result->url, "http://x");
}

TEST(DecodeBridgeRequest, readsTheEightValueArrayInFieldOrder) {
  // The array order is token, from, verb, target, message, title, diagram, url, so url comes last
  // here though it came first in the object above; null gives nullopt.
  auto result = decode_bridge_request(R"(["t","f","list","alvo","m",null,"d","u"])");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->token, "t");
  EXPECT_EQ(result->from, "f");
  EXPECT_EQ(result->verb, "list");
  EXPECT_EQ(result->target, "alvo");
  EXPECT_EQ(result->message, "m");
  EXPECT_EQ(result->title, std::nullopt);
  EXPECT_EQ(result->diagram, "d");
  EXPECT_EQ(result->url, "u");
}

TEST(DecodeBridgeRequest, treatsNullAndMissingOptionalsAlikeAndIgnoresUnknownKeys) {
  // The unknown key's nested arrays and objects are skipped whole, and the absent title, diagram
  // and url read the same as the explicit nulls.
  auto with_nulls = decode_bridge_request(
      R"({"token":"t","from":"f","verb":"list","target":null,"extra":[{"a":[1,{"b":null}]}],"message":null})");
  ASSERT_TRUE(with_nulls) << with_nulls.error();
  EXPECT_FALSE(with_nulls->target);
  EXPECT_FALSE(with_nulls->message);
  EXPECT_FALSE(with_nulls->title);
  EXPECT_FALSE(with_nulls->diagram);
  EXPECT_FALSE(with_nulls->url);
}

TEST(DecodeBridgeRequest, matchesKeysAfterUnescaping) {
  auto result = decode_bridge_request(R"({"\u0074oken":"t","from":"f","verb":"list","tok\u0065n":"x"})");
  ASSERT_FALSE(result);
  // Both keys unescape to "token", so the second is a duplicate; column 55 is the closing quote of
  // its key.
  EXPECT_EQ(result.error(), "duplicate field `token` at line 1 column 55");
}

TEST(DecodeBridgeRequest, placesADuplicateAfterTheWhiteSpaceAndBraceThatFollowIt) {
  // With a '}' after the blanks the column is 21, the brace; with a ':' it is 20, the last blank
  // before it.
  EXPECT_EQ(outcome(R"({"from":"b","from"  })"), "duplicate field `from` at line 1 column 21");
  EXPECT_EQ(outcome(R"({"from":"b","from"  :)"), "duplicate field `from` at line 1 column 20");
}

TEST(DecodeBridgeRequest, reportsMissingFieldsAfterTheClosingBrace) {
  EXPECT_EQ(outcome("{ \"token\":\"a\" ,\n \"from\":\"b\" \n}"), "missing field `verb` at line 3 column 1");
}

TEST(DecodeBridgeRequest, rejectsBytesThatAreNotUtf8InsideAFieldString) {
  // The 0xff is byte 12, and the reported column is 13.
  EXPECT_EQ(outcome("{\"token\":\"a\xff\",\"from\":\"f\",\"verb\":\"list\"}"),
            "invalid unicode code point at line 1 column 13");
}

TEST(DecodeBridgeRequest, describesUnexpectedValues) {
  struct Case {
    std::string request;
    std::string expected;
  };
  // Integers beyond the 64-bit ranges keep their digits in the message; a tiny exponent underflows
  // to 0 or -0, and a huge one is out of range; in the first integer case the digits span columns
  // 11 to 29, so the message names 29.
  const std::vector<Case> cases = {
      {R"("\u0000\r")", R"(invalid type: string "\0\r", expected struct BridgeRequest at line 1 column 10)"},
      {R"({"token":-9223372036854775808})",
       "invalid type: integer `-9223372036854775808`, expected a string at line 1 column 29"},
      {R"({"token":18446744073709551615})",
       "invalid type: integer `18446744073709551615`, expected a string at line 1 column 29"},
      {R"({"token":1e-400})", "invalid type: floating point `0`, expected a string at line 1 column 15"},
      {R"({"token":-1e-99999999999})", "invalid type: floating point `-0`, expected a string at line 1 column 24"},
      {R"({"token":1e99999999999})", "number out of range at line 1 column 21"},
      {R"({"token":0.5e-3})", "invalid type: floating point `0.0005`, expected a string at line 1 column 15"},
      {R"({"token":1.})", "invalid number at line 1 column 12"},
      {R"({"token":1.)", "EOF while parsing a value at line 1 column 11"},
      {R"({"token":-)", "EOF while parsing a value at line 1 column 10"},
      {R"({"token":01})", "invalid number at line 1 column 11"},
      {R"({"token":nul)", "EOF while parsing a value at line 1 column 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.request), c.expected) << c.request;
}

// A request whose skipped key `x` holds `depth - 1` nested arrays, so the
// innermost array sits at level `depth` (the request object is level 1).
std::string nested_request(int depth, char open = '[', char close = ']') {
  std::string inner;
  // depth - 1 openers, so depth 3 gives {"x":[[]],...}; the object form nests {"k": and puts null
  // innermost.
  for (int level = 2; level <= depth; ++level) inner += open == '[' ? "[" : "{\"k\":";
  if (open == '{') inner += "null";
  for (int level = 2; level <= depth; ++level) inner += close;
  return R"({"x":)" + inner + R"(,"token":"t","from":"f","verb":"list"})";
}

// The recorded table accepts skipped values 128 and 129 levels deep, so no
// depth limit applies; deep nesting must cost neither the stack nor a refusal.
TEST(DecodeBridgeRequest, acceptsSkippedValuesNestedBeyond128Levels) {
  for (int depth : {127, 128, 129, 100'000}) {
    EXPECT_EQ(outcome(nested_request(depth)), "OK") << depth;
    EXPECT_EQ(outcome(nested_request(depth, '{', '}')), "OK") << depth;
  }
}

TEST(DecodeBridgeRequest, reportsTheEndOfAnUnclosedDeepNesting) {
  std::string deep = R"({"x":)" + std::string(1'000'000, '[');
  // An unclosed million-deep array is reported at its last byte, whose column equals the text
  // size.
  EXPECT_EQ(outcome(deep), "EOF while parsing a list at line 1 column " + std::to_string(deep.size()));
  std::string mismatched = R"({"x":[[{"a":[}]]})";
  // Column 14 is the '}' that stands where the innermost array expected a value.
  EXPECT_EQ(outcome(mismatched), "expected value at line 1 column 14");
}

// Random damage to the recorded requests and random bytes: the decoder always
// answers, and every failure names a position inside the text.
TEST(DecodeBridgeRequest, answersEveryDamagedOrRandomLine) {
  // A fixed seed makes every run damage the texts the same way.
  std::mt19937 random(20240611);
  const std::regex message_form(R"(^.+ at line (\d+) column (\d+)$)");
  auto check = [&](const std::string& text) {
    auto result = decode_bridge_request(text);
    if (result) return;
    std::smatch match;
    // Every error must end in "at line L column C", with L between 1 and the line feeds plus one,
    // and C at most the text length.
    ASSERT_TRUE(std::regex_match(result.error(), match, message_form)) << result.error();
    auto line = std::stoul(match[1]);
    auto column = std::stoul(match[2]);
    auto line_feeds = std::count(text.begin(), text.end(), '\n');
    ASSERT_GE(line, 1u);
    ASSERT_LE(line, static_cast<unsigned long>(line_feeds) + 1);
    ASSERT_LE(column, text.size());
  };
  // JSON punctuation, literal and number characters, blanks, a control byte and non-ASCII bytes,
  // so edits tend to produce nearly valid text.
  const std::string alphabet = "{}[]\":,\\ntrufalse0123456789.eE+-u \t\r\nxd\x01\xc3\xa7";
  for (const auto& vector : vectors()) {
    const std::string& base = vector.request;
    // Every prefix, the empty one included, exercises each end-of-input path.
    for (std::size_t cut = 0; cut <= base.size(); ++cut) check(base.substr(0, cut));
    // Sixty rounds of one to four edits, each a replace, delete or insert at a random place.
    for (int round = 0; round < 60; ++round) {
      std::string text = base;
      int edits = 1 + random() % 4;
      for (int e = 0; e < edits && !text.empty(); ++e) {
        std::size_t at = random() % text.size();
        switch (random() % 3) {
          case 0: text[at] = alphabet[random() % alphabet.size()]; break;
          case 1: text.erase(at, 1); break;
          default: text.insert(at, 1, alphabet[random() % alphabet.size()]);
        }
      }
      check(text);
    }
  }
  for (int round = 0; round < 3000; ++round) {
    // Three thousand random byte strings of 0 to 47 bytes.
    std::string text(random() % 48, '\0');
    for (char& c : text) c = static_cast<char>(random() % 256);
    check(text);
  }
}

}  // namespace
}  // namespace nalvo::bridge
