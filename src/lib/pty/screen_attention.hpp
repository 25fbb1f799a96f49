// Whether a terminal's screen asks its user for a decision, read around the cursor.
#pragma once

#include <optional>
#include <string>

#include "pty/screen_model.hpp"

namespace nalvo::pty {

// Rows above and below the cursor's that are read; what scrolled further away counts no more.
inline constexpr int attention_rows_above = 12;
inline constexpr int attention_rows_below = 8;

// The first line near the cursor that asks (a numbered choice after ❯, › or ●; ❯ before a yes/no
// answer; y/n; a question phrase), trimmed; nothing when none does, or when the cursor sits in an
// input box (a prompt mark between rules or box borders), where the program waits for typed text and
// the lines above are its transcript.
std::optional<std::string> screen_question(const ScreenText& screen);

}  // namespace nalvo::pty
