// The screen model over libvterm: its screen layer keeps the cells; what it would answer is dropped
// (the page's view answers the program).
#include "pty/screen_model.hpp"

#include <vterm.h>

#include <algorithm>
#include <new>

namespace nalvo::pty {
namespace {

// Encodes one code point in 1 to 4 UTF-8 bytes. For example, U+276F (❯) is below 0x10000, so it
// becomes the three bytes E2 9D AF.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Takes the bytes libvterm would send back to the program and discards them.
void drop_answer(const char*, size_t, void*) {}

}  // namespace

// Both sizes are clamped to at least 1 before libvterm sees them. A null terminal is reported as
// bad_alloc, so the destructor never frees null.
ScreenModel::ScreenModel(int rows, int cols) : terminal_(vterm_new(std::max(rows, 1), std::max(cols, 1))) {
  if (!terminal_) throw std::bad_alloc();
  vterm_set_utf8(terminal_, 1);
  vterm_output_set_callback(terminal_, drop_answer, nullptr);
  VTermScreen* screen = vterm_obtain_screen(terminal_);
  // With the alternate screen enabled, a full-screen program's switch to it is followed, and its
  // own buffer is what text() reads.
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
}

ScreenModel::~ScreenModel() { vterm_free(terminal_); }

void ScreenModel::feed(std::string_view output) { vterm_input_write(terminal_, output.data(), output.size()); }

// The same clamp as in the constructor, so a zero size from the page cannot reach libvterm.
void ScreenModel::resize(int rows, int cols) { vterm_set_size(terminal_, std::max(rows, 1), std::max(cols, 1)); }

ScreenText ScreenModel::text() const {
  int rows = 0;
  int cols = 0;
  vterm_get_size(terminal_, &rows, &cols);
  const VTermScreen* screen = vterm_obtain_screen(terminal_);
  ScreenText text;
  text.lines.reserve(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    std::string line;
    for (int col = 0; col < cols; ++col) {
      VTermScreenCell cell;
      if (!vterm_screen_get_cell(screen, VTermPos{row, col}, &cell)) continue;
      // An empty cell counts as a space, so text after gaps keeps its column.
      if (cell.chars[0] == 0) {
        line += ' ';
      } else {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) append_utf8(line, cell.chars[i]);
      }
      // A wide character spans the next cell or cells as well. Stepping past them keeps them from
      // showing up as extra spaces.
      if (cell.width > 1) col += cell.width - 1;
    }
    // Trailing spaces go. On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to
    // 0, so the row becomes empty.
    line.erase(line.find_last_not_of(' ') + 1);
    text.lines.push_back(std::move(line));
  }
  VTermPos cursor;
  // The cursor comes from libvterm's state layer, not its screen layer.
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &cursor);
  text.cursor_row = cursor.row;
  text.cursor_col = cursor.col;
  return text;
}

}  // namespace nalvo::pty
