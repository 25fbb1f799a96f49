// The attention verdict on real screens: what the emulator shows around the cursor, not the stream.
#include "pty/screen_attention.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nalvo::pty::testing {
namespace {

// The output that draws `lines` from the top and leaves the cursor at (row, col), 1-based.
std::string drawn(const std::vector<std::string>& lines, int row, int col) {
  // Home and clear first, so nothing from an earlier feed stays on the screen; lines are joined
  // with CR LF so each starts at column 1, and the closing cursor-position escape is 1-based. For
  // example, drawn({"a", "b"}, 2, 1) yields "\x1b[H\x1b[2Ja\r\nb\x1b[2;1H".
  std::string out = "\x1b[H\x1b[2J";
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
  return out + "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// One hundred box-drawing characters, as wide as the 100-column model in the parameterised test,
// so a rule fills exactly one row.
std::string rule() {
  std::string line;
  for (int i = 0; i < 100; ++i) line += "\u2500";
  return line;
}

// Only `output` reaches the emulator; `asks` is the expected verdict and `name` becomes the test's
// name.
struct ScreenCase {
  const char* name;
  std::string output;
  bool asks;
};

// Googletest finds this by argument-dependent lookup and prints only the name, so a failure does
// not dump raw escape bytes.
void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

// Forty lines are more than the 24 rows of the model, so a question written before them is
// scrolled out of the screen.
std::string lines_of(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "line " + std::to_string(i) + "\r\n";
  return out;
}

// Built once as a function-local static; the cases that expect false hold question words only
// where the emulator no longer shows them near the cursor: in a transcript above an idle prompt,
// scrolled away, cleared, on the alternate screen, or in a window title.
const std::vector<ScreenCase>& screen_cases() {
  static const std::vector<ScreenCase> cases{
      {"y/n question in colour", "building...\r\n\x1b[1;33mDo you want to proceed?\x1b[0m \x1b[2m(y/n)\x1b[0m ", true},
      {"numbered menu at the end", "Pick one:\r\n\x1b[36m❯ 1. Yes\x1b[0m\r\n  2. No\r\n", true},
      {"answer sim", "Continuar?\r\n❯ sim\r\n  não", true},
      {"answer Não", "Continuar agora\r\n  sim\r\n❯ Não", true},
      {"approved anywhere near", "The change was approved by the reviewer\r\n$ ", true},
      {"yes/no word", "Overwrite file? [Y/n] ", true},
      {"claude permission",
       drawn({rule(), " Bash command", "", "   touch /tmp/x", "   Create a file", "", " Do you want to proceed?",
              " ❯ 1. Yes", "   2. Yes, and don't ask again for touch commands", "   3. No, and tell Claude what to do differently (esc)"},
             8, 2),
       true},
      {"claude folder trust",
       drawn({"", rule(), " Accessing workspace:", "", " /tmp/ac-home/proj", "",
              " Quick safety check: Is this a project you created or one you trust?", "", " ❯ No, exit",
              "   Yes, I trust this folder", "", " enter to confirm · esc to cancel"},
             9, 2),
       true},
      {"codex command approval",
       drawn({"  Would you like to run the following command?", "", "  $ touch /tmp/x", "",
              "› 1. Yes, proceed (y)", "  2. Yes, and don't ask again for this command (a)",
              "  3. No, and tell Codex what to do differently (esc)", "", "  Press enter to confirm or esc to cancel"},
             5, 1),
       true},
      {"gemini tool approval",
       drawn({"╭──────────────────────────────────────────────╮", "│ ?  Shell touch /tmp/x                        │",
              "│                                              │", "│ Allow execution of: 'touch'?                 │",
              "│                                              │", "│ ● 1. Allow once                              │",
              "│   2. Allow for this session                  │", "│   3. No, suggest changes (esc)               │",
              "╰──────────────────────────────────────────────╯"},
             6, 5),
       true},
      {"gemini folder trust",
       drawn({"Do you trust this folder?", "", "● 1. Trust folder (proj)", "  2. Trust parent folder (tmp)",
              "  3. Don't trust (esc)"},
             3, 1),
       true},
      {"claude idle after a user message beginning with não",
       drawn({" ▐▛███▜▌   Claude Code v2.1", "", "❯ não, use o outro arquivo", "", "● Ok, vou usar o outro arquivo.", "",
              rule(), "❯ ", rule(), "  ⏵⏵ auto mode on (shift+tab to cycle)"},
             8, 3),
       false},
      {"claude idle after its own question in the transcript",
       drawn({"❯ sim", "", "● Done. Would you like me to proceed with the tests?", "", rule(), "❯ ", rule()}, 6, 3),
       false},
      {"claude idle while the user types yes",
       drawn({"● Should I go on?", "", rule(), "❯ yes go on", rule()}, 4, 12),
       false},
      {"codex idle prompt",
       drawn({"  >_ OpenAI Codex (v0.177.3)", "", "› não, use o outro arquivo", "", rule(), "› Ask Codex to do anything",
              rule(), "  ? for shortcuts"},
             6, 3),
       false},
      {"gemini idle prompt",
       drawn({"✦ Would you like anything else?", "", "╭────────────────────────────────────────╮",
              "│ > Type your message or @path/to/file   │", "╰────────────────────────────────────────╯"},
             4, 5),
       false},
      {"question scrolled off the screen", "Do you want to proceed? (y/n) y\r\n" + lines_of(40) + "$ ", false},
      {"question redrawn away", "Do you want to proceed? (y/n)\x1b[2J\x1b[Hworking on it\r\n", false},
      {"question far above the cursor", drawn({"Do you want to proceed? (y/n)"}, 20, 1), false},
      {"question below the screen's reach of the cursor", drawn({"$ ", "", "", "", "", "", "", "", "", "", "", "", "press enter to continue"}, 1, 3), false},
      {"question left behind by the alternate screen",
       "$ vim\r\n\x1b[?1049h\x1b[HDo you want to proceed? (y/n)\x1b[?1049l\r\n$ ", false},
      {"plain shell prompt", "user@host:~/proj$ ", false},
      {"menu choice without space", "❯2. Não", true},
      {"answer NAO after blanks", "❯   NAO", true},
      {"answer Don't", "❯ Don't allow", true},
      {"answer prefix only", "❯ nothing to do", true},
      {"allow menu", "❯ Allow once", true},
      {"y/n as a word", "continue y/n", true},
      {"yes/no", "answer yes/no please", true},
      {"would you like", "Would you like me to run the tests", true},
      {"continue?", "Continue? ", true},
      {"press enter", "Press Enter to continue", true},
      {"allow this", "Allow this command", true},
      {"build output", "compiling 12 files\r\nok\r\n", false},
      {"y/n glued inside a word", "they/nothing", false},
      {"menu marker alone", "❯ ", false},
      {"nothing", "", false},
      {"question only in the window title", "\x1b]0;Do you want coffee?\x07\x1b]2;approve\x1b\\$ ", false},
      {"colour codes take no room", "Do you want to proceed? " + [] {
         // Seventy chunks of ten visible characters give 700 columns after the 24-column question,
         // about seven and a quarter rows at 100 columns, while the bytes are 1330; the case
         // passes only if colour escapes take no columns.
         std::string out;
         for (int i = 0; i < 70; ++i) out += "\x1b[31mxxxxxxxxxx\x1b[0m";
         return out;
       }(), true},
  };
  return cases;
}

// No fixture state: each case builds its own model from the parameter.
class ScreenVerdictTest : public ::testing::TestWithParam<ScreenCase> {};

// The model is 24 by 100, the width rule() is sized for; the verdict is taken from the rendered
// text and cursor, never from the raw output.
TEST_P(ScreenVerdictTest, AsksOnlyWhereTheScreenAsks) {
  ScreenModel model(24, 100);
  model.feed(GetParam().output);
  EXPECT_EQ(screen_question(model.text()).has_value(), GetParam().asks);
}

// Test names may hold only letters, digits and underscores, so every other byte becomes '_', one
// per UTF-8 byte; the cast to unsigned char keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Screens, ScreenVerdictTest, ::testing::ValuesIn(screen_cases()), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// The reported line comes back without the two leading spaces it was drawn with.
TEST(ScreenQuestionTest, ReportsTheLineThatAsks) {
  ScreenModel model(24, 80);
  model.feed("  Bash command\r\n\r\n  Do you want to proceed?\r\n  ❯ 1. Yes\r\n    2. No\r\n");
  EXPECT_EQ(screen_question(model.text()), "Do you want to proceed?");
}

// Cursor positions here are 0-based, unlike drawn(): after "next" on the second row the cursor
// sits at row 1, column 4. The wide character is kept as one character in the line, with no filler
// for its second column.
TEST(ScreenModelTest, KeepsWideCharactersAndCursor) {
  ScreenModel model(5, 20);
  model.feed("a\xe2\x9d\xaf 界x\r\nnext");
  ScreenText text = model.text();
  EXPECT_EQ(text.lines[0], "a❯ 界x");
  EXPECT_EQ(text.lines[1], "next");
  EXPECT_EQ(text.cursor_row, 1);
  EXPECT_EQ(text.cursor_col, 4);
  // After the resize, the text holds as many lines as the new row count.
  model.resize(3, 10);
  EXPECT_EQ(model.text().lines.size(), 3u);
}

}  // namespace
}  // namespace nalvo::pty::testing
