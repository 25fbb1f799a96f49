// What a terminal's screen shows now, kept by an emulator (libvterm) fed with the terminal's output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VTerm;

namespace nalvo::pty {

// The visible screen as text: one UTF-8 line per row (trailing blanks cut) and the cursor's cell.
struct ScreenText {
  std::vector<std::string> lines;
  int cursor_row = 0;
  int cursor_col = 0;
};

// Not thread-safe: its owner serialises feeding, resizing and reading.
class ScreenModel {
 public:
  ScreenModel(int rows, int cols);
  ~ScreenModel();
  ScreenModel(const ScreenModel&) = delete;
  ScreenModel& operator=(const ScreenModel&) = delete;

  void feed(std::string_view output);
  void resize(int rows, int cols);
  ScreenText text() const;

 private:
  VTerm* terminal_;
};

}  // namespace nalvo::pty
