// The bracketed-paste tracker: a small state machine over escape sequences, the rest skipped fast.
#include "pty/paste_mode.hpp"

#include <cstring>

namespace nalvo::pty {

// Records whether the parameter just finished was 2004 and clears the accumulator for the next
// one. The flag stays set for the rest of the sequence, so in ESC[?2004;1049h the later 1049 does
// not undo it.
void PasteModeTracker::end_parameter() {
  if (parameter_ == 2004) parameter_is_2004_ = true;
  parameter_ = 0;
}

void PasteModeTracker::feed(std::string_view output) {
  const char* at = output.data();
  const char* end = at + output.size();
  while (at < end) {
    if (stage_ == Stage::ground) {
      // In ground state, memchr jumps straight to the next ESC. A chunk without one changes
      // nothing, which keeps plain text cheap.
      const void* escape = std::memchr(at, 0x1b, static_cast<std::size_t>(end - at));
      if (!escape) return;
      at = static_cast<const char*>(escape) + 1;
      stage_ = Stage::escape;
      continue;
    }
    const char c = *at++;
    // An ESC at any stage abandons the sequence in progress and starts a new one.
    if (c == 0x1b) {
      stage_ = Stage::escape;
      continue;
    }
    switch (stage_) {
      case Stage::escape:
        if (c == 'c') bracketed_ = false;  // full reset
        stage_ = c == '[' ? Stage::csi : Stage::ground;
        break;
      case Stage::csi:
        // Only private "ESC [ ?" sequences are followed, so a plain ESC[2004h returns to ground
        // and leaves the mode as it was.
        stage_ = c == '?' ? Stage::private_csi : Stage::ground;
        parameter_ = 0;
        parameter_is_2004_ = false;
        break;
      case Stage::private_csi:
        if (c >= '0' && c <= '9') {
          // The cap stops the value from overflowing on a long digit run. Once past 100000 it
          // stops growing, so it can never come back down to 2004.
          if (parameter_ < 100000) parameter_ = parameter_ * 10 + static_cast<unsigned>(c - '0');
        } else if (c == ';') {
          end_parameter();
        } else {
          end_parameter();
          // Any other byte ends the sequence. For ESC[?1049;2004h, the ';' closes 1049, the 'h'
          // closes 2004 and turns bracketed on.
          if (parameter_is_2004_ && (c == 'h' || c == 'l')) bracketed_ = c == 'h';
          stage_ = Stage::ground;
        }
        break;
      case Stage::ground:
        break;
    }
  }
}

namespace {

// Takes out every paste marker, again after each cut, since a cut can join the halves of another.
std::string without_markers(std::string_view text) {
  std::string out(text);
  bool cut = true;
  while (cut) {
    cut = false;
    for (std::string_view marker : {paste_start, paste_end}) {
      // Removing one marker can join the pieces around it into a new one, for example ESC[20
      // ESC[200~ 0~ becoming ESC[200~. The outer loop repeats until a full pass cuts nothing.
      for (std::size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at)) {
        out.erase(at, marker.size());
        cut = true;
      }
    }
  }
  return out;
}

}  // namespace

std::string pasted_text(std::string_view text, bool bracketed) {
  if (!bracketed) return std::string(text);
  return std::string(paste_start) + without_markers(text) + std::string(paste_end);
}

}  // namespace nalvo::pty
