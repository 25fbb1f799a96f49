// What the companion prints for each reply, and how it fails when the exchange or the reply is bad.
#include <gtest/gtest.h>

#include "cli/cli_fixture.hpp"

namespace nalvo::testing {
namespace {

// One rendering check: the words after the program name, the reply without its line feed
// (expect_rendering adds one) and the exact standard output expected.
struct RenderCase {
  const char* name;
  std::vector<std::string> words;
  std::string reply;
  std::string out;
};

// Each heading is printed once, before its section's entries, and only when that section has at
// least one entry. The "notes without agents" and "only a browser" cases show this.
constexpr const char* kNotesHeading =
    "Notas conectadas (arquivos .md \xe2\x80\x94 leia/edite com suas ferramentas de arquivo):\n";
constexpr const char* kDiagramsHeading =
    "Diagramas conectados (arquivos .diagram.json \xe2\x80\x94 LEIA com suas ferramentas de arquivo pra entender o "
    "fluxo/arquitetura; use-os como apoio, ex.: ao codificar o que descrevem):\n";
constexpr const char* kHtmlsHeading =
    "Paginas HTML conectadas (arquivos .html renderizados no canvas \xe2\x80\x94 edite-os com suas ferramentas de "
    "arquivo pra criar/atualizar a pagina; mantenha CSS/JS inline):\n";
constexpr const char* kBrowsersHeading =
    "Navegadores conectados (webviews reais no canvas \xe2\x80\x94 abra/navegue com `nalvo browser <url>`; dirija "
    "via Playwright connectOverCDP no endpoint):\n";
// The heading for the reply's "connections" array. Each entry prints as "label (id)".
constexpr const char* kAgentsHeading = "Agentes conectados (use `nalvo send <nome> <mensagem>`):\n";
// Follows the CDP line of every successful browser reply, whether the browser was created or only
// navigated.
constexpr const char* kDriveHint =
    "para dirigir voce mesmo (clicar/preencher/navegar), conecte o Playwright via connectOverCDP nesse endpoint; "
    "senao, o usuario opera a janela aberta.\n";

// Sections print in a fixed order whatever the key order of the reply: self, agents, notes,
// diagrams, HTML pages, browsers. A missing or non-string label prints "?", a null or missing path
// prints "(caminho indisponível)", and a browser without cdp prints "(cdp indisponível)". Arrays
// of the wrong type count as empty. "Você é:" appears only when self is an object with a label,
// and "(sem conexões)" appears only when no agent, note, diagram or HTML entry was printed.
const RenderCase kListCases[] = {
    {"no neighbours",
     {"list"},
     R"({"browsers":[],"connections":[],"diagrams":[],"htmls":[],"notes":[],"ok":true,"self":{"id":"t-1","label":"Dev"}})",
     "Você é: Dev\n(sem conexões)\n"},
    {"everything",
     {"list"},
     R"({"browsers":[{"cdp":"http://127.0.0.1:9333","id":"browser-1","label":"localhost:3000"},{"id":"browser-2","label":"B2"}],)"
     R"("connections":[{"id":"terminal-2","label":"Revisor"},{"id":"terminal-3"}],)"
     R"("diagrams":[{"id":"diagram-1","label":"Fluxo","path":"/h/.nalvo/diagrams/ws/diagram-1.diagram.json"}],)"
     R"("htmls":[{"id":"html-1","label":"Painel","path":"/h/.nalvo/html/ws/html-1.html"}],)"
     R"("notes":[{"id":"note-1","label":"Plano","path":"/h/.nalvo/notes/ws/note-1.md"},{"id":"note-2","label":"Sem","path":null},{"label":7}],)"
     R"("ok":true,"self":{"id":"t-1","label":"Dev"}})",
     std::string("Você é: Dev\n") + kAgentsHeading + "  - Revisor (terminal-2)\n  - ? (terminal-3)\n" + kNotesHeading +
         "  - Plano: /h/.nalvo/notes/ws/note-1.md\n  - Sem: (caminho indisponível)\n  - ?: (caminho indisponível)\n" +
         kDiagramsHeading + "  - Fluxo: /h/.nalvo/diagrams/ws/diagram-1.diagram.json\n" + kHtmlsHeading +
         "  - Painel: /h/.nalvo/html/ws/html-1.html\n" + kBrowsersHeading +
         "  - localhost:3000: http://127.0.0.1:9333\n  - B2: (cdp indisponível)\n"},
    {"notes without agents",
     {"list"},
     R"({"browsers":[],"connections":[],"diagrams":[],"htmls":[],"notes":[{"id":"n","label":"N","path":"/p.md"}],"ok":true,"self":{"id":"t","label":"t"}})",
     std::string("Você é: t\n") + kNotesHeading + "  - N: /p.md\n"},
    {"only a browser", {"list"}, R"({"browsers":[{"cdp":"c","label":"B"}],"ok":true})",
     std::string(kBrowsersHeading) + "  - B: c\n"},
    {"no self and arrays of the wrong type",
     {"list"},
     R"({"connections":{"id":"x"},"notes":"n","ok":true,"self":{"id":"t"}})",
     "(sem conexões)\n"},
    {"self that is not an object", {"list"}, R"({"ok":true,"self":"Dev"})", "(sem conexões)\n"},
};

// For send, a count that is negative, fractional or missing prints as 0. For reply, only a
// positive number counts as reached; the text "1" does not. A reply line prints only when nothing
// was held or shown, so "reply held" and "reply shown" print just their notes. Held entries fall
// back to "?" for the label and an empty question. Shown entries that are not strings, such as 3,
// are dropped. For browser replies, only a boolean created of true says "aberto". Otherwise the
// reply is rendered as navigated, a missing cdp prints a fixed local endpoint, and a missing url
// or label prints "?".
const RenderCase kVerbCases[] = {
    {"send", {"send", "oi"}, R"({"ok":true,"sent":2})", "enviado para 2 terminal(is).\n"},
    {"send nothing reached", {"send", "oi"}, R"({"ok":true,"sent":0})", "enviado para 0 terminal(is).\n"},
    {"send negative count", {"send", "oi"}, R"({"ok":true,"sent":-3})", "enviado para 0 terminal(is).\n"},
    {"send fractional count", {"send", "oi"}, R"({"ok":true,"sent":1.5})", "enviado para 0 terminal(is).\n"},
    {"send count missing", {"send", "oi"}, R"({"ok":true})", "enviado para 0 terminal(is).\n"},
    {"reply reached", {"reply", "r"}, R"({"ok":true,"sent":1})", "resposta enviada ao chamador.\n"},
    {"reply not reached", {"reply", "r"}, R"({"ok":true,"sent":0})", "nenhum chamador recebeu a resposta.\n"},
    {"reply negative", {"reply", "r"}, R"({"ok":true,"sent":-1})", "nenhum chamador recebeu a resposta.\n"},
    {"reply count as text", {"reply", "r"}, R"({"ok":true,"sent":"1"})", "nenhum chamador recebeu a resposta.\n"},
    {"send held, shown and refused",
     {"send", "oi"},
     R"({"held":[{"label":"Dev","question":"Do you want to proceed?"},{"label":7}],"ok":true,"refused":["Rev"],"sent":1,"shown":["Shell",3]})",
     "enviado para 1 terminal(is).\n"
     "em espera em \"Dev\": o terminal aguarda uma decisão do usuário (\"Do you want to proceed?\"); a mensagem será "
     "digitada quando ele responder.\n"
     "em espera em \"?\": o terminal aguarda uma decisão do usuário (\"\"); a mensagem será digitada quando ele "
     "responder.\n"
     "mostrada em \"Shell\", não digitada: o terminal está no prompt do shell.\n"
     "recusada em \"Rev\": há mensagens demais aguardando a decisão do usuário.\n"},
    {"reply held", {"reply", "r"}, R"({"held":[{"label":"Dev","question":"❯ 1. Yes"}],"ok":true,"sent":0})",
     "em espera em \"Dev\": o terminal aguarda uma decisão do usuário (\"❯ 1. Yes\"); a mensagem será digitada quando "
     "ele responder.\n"},
    {"reply shown", {"reply", "r"}, R"({"ok":true,"sent":0,"shown":["Shell"]})",
     "mostrada em \"Shell\", não digitada: o terminal está no prompt do shell.\n"},
    {"reply typed wins over notes", {"reply", "r"}, R"({"ok":true,"sent":1,"shown":["Shell"]})",
     "resposta enviada ao chamador.\n"},
    {"note",
     {"note", "Plano"},
     R"({"label":"Plano-2","ok":true,"path":"/h/.nalvo/notes/ws/note-1.md"})",
     "nota \"Plano-2\" criada no canvas, conectada a voce.\narquivo: /h/.nalvo/notes/ws/note-1.md\n"
     "edite esse arquivo com suas ferramentas de arquivo para preencher/atualizar a nota.\n"},
    {"note without label or path",
     {"note", "Plano"},
     R"({"ok":true,"path":null})",
     "nota \"?\" criada no canvas, conectada a voce.\narquivo: ?\n"
     "edite esse arquivo com suas ferramentas de arquivo para preencher/atualizar a nota.\n"},
    {"html",
     {"html", "Painel"},
     R"({"label":"Painel","ok":true,"path":"/h/p.html"})",
     "pagina HTML \"Painel\" criada no canvas, conectada a voce.\narquivo: /h/p.html\n"
     "edite esse arquivo com suas ferramentas de arquivo para criar/atualizar a pagina (mantenha CSS/JS inline).\n"},
    {"diagram",
     {"diagram", "Fluxo"},
     R"({"label":"Fluxo","ok":true,"path":"/h/d.diagram.json"})",
     "diagrama \"Fluxo\" criado no canvas, conectado a voce.\narquivo: /h/d.diagram.json\n"},
    {"browser created",
     {"browser", "localhost:3000"},
     R"({"cdp":"http://127.0.0.1:9333","created":true,"label":"localhost:3000","ok":true,"url":"http://localhost:3000"})",
     std::string("navegador \"localhost:3000\" aberto no canvas, conectado a voce.\nurl: http://localhost:3000\n"
                 "CDP: http://127.0.0.1:9333\n") +
         kDriveHint},
    {"browser navigated without cdp",
     {"browser", "Nav", "x.com"},
     R"({"created":false,"label":"Nav","ok":true,"url":"http://x.com"})",
     std::string("navegador \"Nav\" navegou para a nova URL.\nurl: http://x.com\nCDP: http://127.0.0.1:9333\n") +
         kDriveHint},
    {"browser created not a boolean",
     {"browser", "x"},
     R"({"cdp":"c","created":"true","ok":true})",
     std::string("navegador \"?\" navegou para a nova URL.\nurl: ?\nCDP: c\n") + kDriveHint},
};

// The line feed is added here so every case arrives as one complete reply line. Each case must
// also exit 0 and leave standard error empty.
void expect_rendering(const RenderCase& c) {
  SCOPED_TRACE(c.name);
  Exchanged exchanged = exchange_with_cli(c.words, c.reply + "\n");
  EXPECT_EQ(exchanged.run.exit_code, 0);
  EXPECT_EQ(exchanged.run.out, c.out);
  EXPECT_EQ(exchanged.run.err, "");
}

TEST(CliReply, ListRendersEachSection) {
  for (const auto& c : kListCases) expect_rendering(c);
}

TEST(CliReply, OtherVerbsRenderTheirLines) {
  for (const auto& c : kVerbCases) expect_rendering(c);
}

TEST(CliReply, ReplyAmidWhiteSpaceAndWithoutLineFeedIsRead) {
  // Spaces, tabs and carriage returns around the JSON are skipped, and text after the first line
  // is ignored.
  Exchanged exchanged = exchange_with_cli({"send", "x"}, " \r\n\t{\"ok\":true,\"sent\":3}  \r\n\n");
  EXPECT_EQ(exchanged.run.exit_code, 0);
  EXPECT_EQ(exchanged.run.out, "enviado para 3 terminal(is).\n");
  // This reply has no line feed at all and must still be read whole, giving the count of 4.
  exchanged = exchange_with_cli({"send", "x"}, "{\"ok\":true,\"sent\":4}");
  EXPECT_EQ(exchanged.run.out, "enviado para 4 terminal(is).\n");
}

TEST(CliReply, FailedRepliesGoToStandardErrorWithExitOne) {
  // Success requires ok to be exactly true; the string "true", the number 1 or a missing ok all
  // fail. A string error is printed as given, and anything else prints "erro desconhecido". The
  // values 42 and an array are valid JSON but not objects. Non-JSON text, two values back to back,
  // a blank line and an empty reply are "resposta inválida".
  const std::pair<std::string, std::string> cases[] = {
      {"{\"error\":\"token inválido\",\"ok\":false}\n", "nalvo: token inválido\n"},
      {"{\"error\":\"nenhum destino conectado correspondente\",\"ok\":false}\n",
       "nalvo: nenhum destino conectado correspondente\n"},
      {"{\"ok\":false}\n", "nalvo: erro desconhecido\n"},
      {"{\"error\":5,\"ok\":false}\n", "nalvo: erro desconhecido\n"},
      {"{\"error\":\"x\",\"ok\":\"true\"}\n", "nalvo: x\n"},
      {"{\"ok\":1,\"sent\":1}\n", "nalvo: erro desconhecido\n"},
      {"{\"sent\":1}\n", "nalvo: erro desconhecido\n"},
      {"42\n", "nalvo: erro desconhecido\n"},
      {"[{\"ok\":true}]\n", "nalvo: erro desconhecido\n"},
      {"not json\n", "nalvo: resposta inválida\n"},
      {"{\"ok\":true}{\"ok\":true}\n", "nalvo: resposta inválida\n"},
      {"   \n", "nalvo: resposta inválida\n"},
      {"", "nalvo: resposta inválida\n"},
  };
  for (const auto& [reply, err] : cases) {
    SCOPED_TRACE(reply);
    Exchanged exchanged = exchange_with_cli({"send", "x"}, reply);
    EXPECT_EQ(exchanged.run.exit_code, 1);
    EXPECT_EQ(exchanged.run.err, err);
    EXPECT_EQ(exchanged.run.out, "");
  }
}

// A reply `{"ok":true,"sent":1,"x":...}` whose skipped key holds arrays (or objects) down to level
// `level`, the reply itself being level 1.
std::string nested_reply(int level, bool objects = false) {
  // Example: nested_reply(3) gives {"ok":true,"sent":1,"x":[[]]}, with the reply at level 1 and
  // the two brackets at levels 2 and 3. nested_reply(3, true) gives "x":{"k":{"k":0}}, where the 0
  // keeps the innermost object non-empty.
  std::string open, close;
  for (int inner = 2; inner <= level; ++inner) {
    open += objects ? "{\"k\":" : "[";
    close += objects ? "}" : "]";
  }
  if (objects) open += "0";
  return "{\"ok\":true,\"sent\":1,\"x\":" + open + close + "}\n";
}

TEST(CliReply, DeepNestingIsAnUnreadableReplyNeverACrash) {
  struct Case {
    int level;
    bool objects;
    bool readable;
  };
  // Level 127 is the deepest reply that is still read, and 128 is refused. At 150,000 levels the
  // child must still print the refusal and exit 1; a crash would show as -1 with nothing on
  // standard error.
  const Case cases[] = {
      {127, false, true}, {127, true, true}, {128, false, false}, {128, true, false}, {150'000, false, false},
      {150'000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.objects ? " objects" : " arrays"));
    Exchanged exchanged = exchange_with_cli({"reply", "r"}, nested_reply(c.level, c.objects));
    // finish() reports a child ended by a signal as -1.
    EXPECT_EQ(exchanged.run.exit_code, c.readable ? 0 : 1);
    EXPECT_EQ(exchanged.run.out, c.readable ? "resposta enviada ao chamador.\n" : "");
    EXPECT_EQ(exchanged.run.err, c.readable ? "" : "nalvo: resposta inválida\n");
  }
  // The bare array the reader once copied recursively.
  Exchanged bare = exchange_with_cli({"list"}, std::string(150'000, '[') + std::string(150'000, ']') + "\n");
  EXPECT_EQ(bare.run.exit_code, 1);
  EXPECT_EQ(bare.run.err, "nalvo: resposta inválida\n");
}

TEST(CliReply, OnlyBracketsOutsideStringsCountAsNesting) {
  // In the first case all 200 + 200 brackets sit inside one string, so the reply is read even
  // though 400 real levels would be refused. In the second, "\\" is a complete string holding one
  // backslash. The 127 brackets after "y" are therefore real levels, and together with the reply
  // object they make 128, which is refused.
  const std::string brackets(200, '[');
  const std::pair<std::string, bool> cases[] = {
      // An escaped quote does not end the string.
      {R"({"ok":true,"sent":1,"x":")" + brackets + R"(\")" + brackets + R"("})", true},
      // An escaped backslash does not escape the closing quote.
      {R"({"ok":true,"sent":1,"x":"\\","y":)" + std::string(127, '[') + std::string(127, ']') + "}", false},
  };
  for (const auto& [reply, readable] : cases) {
    SCOPED_TRACE(reply.substr(0, 40));
    Exchanged exchanged = exchange_with_cli({"reply", "r"}, reply + "\n");
    EXPECT_EQ(exchanged.run.exit_code, readable ? 0 : 1);
    EXPECT_EQ(exchanged.run.err, readable ? "" : "nalvo: resposta inválida\n");
  }
}

TEST(CliExchange, RefusedConnectionIsReported) {
  // With listening set to false the port has nothing accepting connections, and the system's error
  // text follows the prefix.
  FakeBridge closed(/*listening=*/false);
  CliRun run = run_cli({"list"}, terminal_environment(closed.port()));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "nalvo: falha ao falar com o app: Connection refused\n");
  EXPECT_EQ(run.out, "");
}

TEST(CliExchange, ReplyThatIsNotUtf8IsAnExchangeFailure) {
  // The reply holds bytes that are not UTF-8 inside its error string. The failure is reported as
  // an exchange failure, not as the bridge's error or as "resposta inválida".
  Exchanged exchanged = exchange_with_cli({"list"}, "{\"error\":\"\xc3(\",\"ok\":false}\n");
  EXPECT_EQ(exchanged.run.exit_code, 1);
  EXPECT_EQ(exchanged.run.err, "nalvo: falha ao falar com o app: stream did not contain valid UTF-8\n");
}

}  // namespace
}  // namespace nalvo::testing
