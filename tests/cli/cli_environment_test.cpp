// The companion refuses to run outside a terminal of the application, and checks its verb and words.
#include <gtest/gtest.h>

#include "cli/cli_fixture.hpp"

namespace nalvo::testing {
namespace {

// The exact refusal text, line feed included. The refusal test compares standard error to it
// whole, and AcceptsTheHighestPort checks that a run did not end with it.
constexpr const char* kOutsideTerminal = "nalvo: este comando só funciona dentro de um terminal do Nalvo.\n";

// One row of the refusal table. An empty optional means the variable is not set at all. That
// differs from an empty string, as the "empty node id" and "port empty" rows show.
struct EnvironmentCase {
  const char* name;
  std::optional<std::string> node_id;
  std::optional<std::string> port;
  std::optional<std::string> token;
};

// Builds the child's whole environment from one row. Only the fields that are present become
// variables, and CliProcess passes this map as the entire environment, so nothing from the test
// runner's own environment reaches the child.
Environment environment_of(const EnvironmentCase& c) {
  Environment environment;
  if (c.node_id) environment["NALVO_NODE_ID"] = *c.node_id;
  if (c.port) environment["NALVO_PORT"] = *c.port;
  if (c.token) environment["NALVO_TOKEN"] = *c.token;
  return environment;
}

TEST(CliEnvironment, RefusesAnythingButATerminalsEnvironment) {
  // Apart from "nothing set", each row keeps two variables valid and breaks the third in one way,
  // so a refusal points at that one value. The port rows fix the accepted form: decimal digits
  // with at most one leading plus and a value from 1 to 65535. Zero, minus signs, doubled plus
  // signs, spaces, letters, hexadecimal and overflow are all refused.
  const EnvironmentCase cases[] = {
      {"nothing set", std::nullopt, std::nullopt, std::nullopt},
      {"no node id", std::nullopt, "4000", "t"},
      {"no port", "n", std::nullopt, "t"},
      {"no token", "n", "4000", std::nullopt},
      {"empty node id", "", "4000", "t"},
      {"node id not UTF-8", "n\xff", "4000", "t"},
      {"token not UTF-8", "n", "4000", "t\xc3"},
      {"port not UTF-8", "n", "40\xe9", "t"},
      {"port zero", "n", "0", "t"},
      {"port zeros only", "n", "+000", "t"},
      {"port 65536", "n", "65536", "t"},
      {"port far too big", "n", "99999999999999999999999", "t"},
      {"port negative", "n", "-80", "t"},
      {"port minus zero", "n", "-0", "t"},
      {"port empty", "n", "", "t"},
      {"port plus alone", "n", "+", "t"},
      {"port two plus signs", "n", "++80", "t"},
      {"port leading space", "n", " 80", "t"},
      {"port trailing space", "n", "80 ", "t"},
      {"port with letters", "n", "80a", "t"},
      {"port hexadecimal", "n", "0x50", "t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The environment is judged before the verb: even a valid command line gets the refusal.
    for (const char* verb : {"list", "nonsense"}) {
      // No bridge is started here, so a run that got past the environment check would fail with
      // some other message. Exit 1, exactly the refusal text and empty standard output tie the
      // failure to the environment.
      CliRun run = run_cli({verb}, environment_of(c));
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.err, kOutsideTerminal);
      EXPECT_EQ(run.out, "");
    }
  }
}

TEST(CliEnvironment, AcceptsPortsWithPlusSignAndLeadingZeros) {
  // Each prefix leaves the number unchanged: for a port of 4000, "+0" gives "+04000", which is
  // still 4000. The companion must therefore reach the fake bridge and exit 0 with every prefix.
  for (const char* prefix : {"", "+", "0", "000", "+0"}) {
    SCOPED_TRACE(prefix);
    FakeBridge bridge;
    Environment environment = terminal_environment(bridge.port());
    // terminal_environment already set the plain port; this overwrites only NALVO_PORT and keeps
    // the node id and token valid.
    environment["NALVO_PORT"] = prefix + std::to_string(bridge.port());
    CliProcess process({"list"}, environment);
    auto request = bridge.answer_one("{\"ok\":true}\n");
    CliRun run = process.finish();
    // An empty result from answer_one would mean no request arrived, so the prefixed port was not
    // the one used to connect.
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(run.exit_code, 0);
  }
}

TEST(CliEnvironment, AcceptsTheHighestPort) {
  // Nothing listens there, so the run gets as far as the exchange.
  Environment environment = terminal_environment(0);
  // 65535 is the top of the 16-bit port range, one below the refused "port 65536" row. The node id
  // and token come from terminal_environment(0), so the port is the only value under test.
  environment["NALVO_PORT"] = "65535";
  CliRun run = run_cli({"list"}, environment);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err, kOutsideTerminal);
  // rfind at position 0 can only return 0 when err starts with the exchange-failure prefix, so
  // this is a starts-with check. The text after the prefix depends on the system's error and is
  // not compared.
  EXPECT_EQ(run.err.rfind("nalvo: falha ao falar com o app: ", 0), 0u) << run.err;
}

TEST(CliEnvironment, EmptyTokenIsSentAndTheRefusalShown) {
  FakeBridge bridge;
  Environment environment = terminal_environment(bridge.port());
  // An empty token is present rather than unset, so it passes the environment check, unlike the
  // "no token" row. It is left to the bridge to reject.
  environment["NALVO_TOKEN"] = "";
  CliProcess process({"list"}, environment);
  auto request = bridge.answer_one("{\"error\":\"token inválido\",\"ok\":false}\n");
  CliRun run = process.finish();
  // The empty token is kept in the request as "" rather than dropped, and the keys appear in byte
  // order.
  EXPECT_EQ(request, "{\"from\":\"terminal-lq2x5k-a1b2\",\"token\":\"\",\"verb\":\"list\"}\n");
  EXPECT_EQ(run.exit_code, 1);
  // The bridge's error string is printed after the "nalvo: " prefix, with exit code 1.
  EXPECT_EQ(run.err, "nalvo: token inválido\n");
  EXPECT_EQ(run.out, "");
}

TEST(CliVerb, UnknownOrMissingVerbExitsWithTwoBeforeAnyConnection) {
  // Each pair holds the argument words and the verb as it must appear inside the quotes; with no
  // words at all the quotes are empty. Verb matching is exact: a different case, a trailing space
  // or a non-ASCII word all count as unknown.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, ""},
      {{"LIST"}, "LIST"},
      {{"Send", "x"}, "Send"},
      {{"foo", "bar"}, "foo"},
      {{""}, ""},
      {{"list "}, "list "},
      {{"ação"}, "ação"},
  };
  for (const auto& [words, verb] : cases) {
    SCOPED_TRACE(verb);
    // A live bridge is started so that was_contacted can show the verb is judged before any
    // connection is made. A connection that merely failed would not prove that.
    FakeBridge bridge;
    CliRun run = run_cli(words, terminal_environment(bridge.port()));
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "nalvo: comando desconhecido '" + verb +
                           "'. Use: list | send | reply | note | diagram | html | browser\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(bridge.was_contacted());
  }
}

TEST(CliVerb, VerbWithoutItsWordsPrintsItsUsage) {
  // Each verb appears alone with no further words. Each must print its own usage line to standard
  // error, exit with 2 and never contact the bridge.
  const std::pair<const char*, const char*> cases[] = {
      {"send", "uso: nalvo send <alvo> <mensagem>  |  nalvo send <mensagem>\n"},
      {"reply", "uso: nalvo reply <sua resposta>\n"},
      {"note", "uso: nalvo note <titulo> [conteudo inicial]\n"},
      {"diagram", "uso: nalvo diagram <titulo> [json {boxes,arrows}]\n"},
      {"html", "uso: nalvo html <titulo> [html inicial]\n"},
      {"browser", "uso: nalvo browser [nome] <url>\n"},
  };
  for (const auto& [verb, usage] : cases) {
    SCOPED_TRACE(verb);
    FakeBridge bridge;
    CliRun run = run_cli({verb}, terminal_environment(bridge.port()));
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, usage);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(bridge.was_contacted());
  }
}

}  // namespace
}  // namespace nalvo::testing
