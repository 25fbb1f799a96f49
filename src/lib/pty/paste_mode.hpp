// Whether a terminal's program asked for bracketed paste, followed from its output as an emulator does.
#pragma once

#include <string>
#include <string_view>

namespace nalvo::pty {

inline constexpr std::string_view paste_start = "\x1b[200~";
inline constexpr std::string_view paste_end = "\x1b[201~";

// Follows DECSET/DECRST 2004 (also inside a list such as ESC[?1049;2004h) and the full reset ESC c
// through the terminal's output; a sequence split across chunks counts once it is complete.
class PasteModeTracker {
 public:
  void feed(std::string_view output);
  bool bracketed() const { return bracketed_; }

 private:
  enum class Stage { ground, escape, csi, private_csi };
  void end_parameter();

  Stage stage_ = Stage::ground;
  unsigned parameter_ = 0;
  bool parameter_is_2004_ = false;  // among the parameters seen so far of this sequence
  bool bracketed_ = false;
};

// The bytes that paste `text` into a program: inside the markers when it asked for them, with any
// marker inside the text taken out so the text cannot end the paste early; else unchanged.
std::string pasted_text(std::string_view text, bool bracketed);

}  // namespace nalvo::pty
