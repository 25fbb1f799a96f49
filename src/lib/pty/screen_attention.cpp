// The screen's attention rules: plain text matching on the rows around the cursor.
#include "pty/screen_attention.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace nalvo::pty {
namespace {

constexpr std::string_view heavy_prompt = "\u276f";  // ❯
constexpr std::string_view light_prompt = "\u203a";  // ›
constexpr std::string_view dot_choice = "\u25cf";    // ●
constexpr std::size_t reported_length = 160;

// ASCII and Latin-1 capitals in lower case (enough for yes/no/sim/não and the phrases).
std::string lower(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    if (c == 0xC3 && i + 1 < out.size()) {
      unsigned char next = static_cast<unsigned char>(out[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97) out[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    }
  }
  return out;
}

std::string_view trim(std::string_view text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

std::string_view skip_blanks(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return text.substr(at);
}

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// After each occurrence of `mark`, the rest of the line with the blanks skipped.
template <class Test>
bool after_mark(std::string_view line, std::string_view mark, Test test) {
  for (std::size_t at = line.find(mark); at != std::string_view::npos; at = line.find(mark, at + 1))
    if (test(skip_blanks(line.substr(at + mark.size())))) return true;
  return false;
}

bool numbered_choice(std::string_view line) {
  auto digit = [](std::string_view rest) { return !rest.empty() && rest[0] >= '0' && rest[0] <= '9'; };
  return after_mark(line, heavy_prompt, digit) || after_mark(line, light_prompt, digit) ||
         after_mark(line, dot_choice, digit);
}

bool answer_choice(std::string_view lower_line) {
  static constexpr std::array<std::string_view, 8> answers{"yes", "no", "allow", "don't", "dont", "sim", "não", "nao"};
  return after_mark(lower_line, heavy_prompt, [](std::string_view rest) {
    return std::any_of(answers.begin(), answers.end(), [&](std::string_view word) { return starts_with(rest, word); });
  });
}

// y/n as a word of its own, or yes/no.
bool yes_no(std::string_view lower_line) {
  if (lower_line.find("yes/no") != std::string_view::npos) return true;
  for (std::size_t at = lower_line.find("y/n"); at != std::string_view::npos; at = lower_line.find("y/n", at + 1)) {
    bool open_before = at == 0 || !is_word_byte(lower_line[at - 1]);
    bool open_after = at + 3 >= lower_line.size() || !is_word_byte(lower_line[at + 3]);
    if (open_before && open_after) return true;
  }
  return false;
}

bool question_phrase(std::string_view lower_line) {
  static constexpr std::array<std::string_view, 7> phrases{"do you want", "would you like", "proceed?", "continue?",
                                                           "press enter to", "allow this", "approve"};
  return std::any_of(phrases.begin(), phrases.end(),
                     [&](std::string_view phrase) { return lower_line.find(phrase) != std::string_view::npos; });
}

bool asks(std::string_view line) {
  std::string low = lower(line);
  return numbered_choice(line) || answer_choice(low) || yes_no(low) || question_phrase(low);
}

// A rule or a box's top or bottom border: mostly ─ or ━, or a line that opens with ╭ or ╰.
bool is_rule(std::string_view line) {
  line = trim(line);
  if (starts_with(line, "\u256d") || starts_with(line, "\u2570")) return true;
  std::size_t dashes = 0;
  for (std::size_t at = 0; at + 3 <= line.size(); at += 3)
    if (line.substr(at, 3) == "\u2500" || line.substr(at, 3) == "\u2501") ++dashes;
  return dashes >= 8 && dashes * 3 * 10 >= line.size() * 9;
}

// A prompt mark (❯, › or >) opening the row, after a box's side border.
bool is_prompt_row(std::string_view line) {
  line = trim(line);
  for (std::string_view border : {"\u2502", "\u2503", "|"})
    if (starts_with(line, border)) line = skip_blanks(line.substr(border.size()));
  bool marked = starts_with(line, heavy_prompt) || starts_with(line, light_prompt) || starts_with(line, ">");
  return marked && !numbered_choice(line);
}

// The cursor is inside an input box: between two rules, whose first row is a prompt.
bool cursor_in_input_box(const ScreenText& screen) {
  const int rows = static_cast<int>(screen.lines.size());
  const int cursor = screen.cursor_row;
  if (cursor < 0 || cursor >= rows || is_rule(screen.lines[cursor])) return false;
  int top = cursor - 1;
  while (top >= 0 && cursor - top <= 10 && !is_rule(screen.lines[top])) --top;
  int bottom = cursor + 1;
  while (bottom < rows && bottom - cursor <= 10 && !is_rule(screen.lines[bottom])) ++bottom;
  if (top < 0 || bottom >= rows || !is_rule(screen.lines[top]) || !is_rule(screen.lines[bottom])) return false;
  return is_prompt_row(screen.lines[top + 1]);
}

// The line as reported to a sender: trimmed, and cut short on a character boundary.
std::string reported(std::string_view line) {
  line = trim(line);
  if (line.size() <= reported_length) return std::string(line);
  std::size_t cut = reported_length;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return std::string(line.substr(0, cut)) + "…";
}

}  // namespace

std::optional<std::string> screen_question(const ScreenText& screen) {
  const int rows = static_cast<int>(screen.lines.size());
  if (rows == 0 || cursor_in_input_box(screen)) return std::nullopt;
  const int first = std::max(0, screen.cursor_row - attention_rows_above);
  const int last = std::min(rows - 1, screen.cursor_row + attention_rows_below);
  for (int row = first; row <= last; ++row)
    if (asks(screen.lines[row])) return reported(screen.lines[row]);
  return std::nullopt;
}

}  // namespace nalvo::pty
