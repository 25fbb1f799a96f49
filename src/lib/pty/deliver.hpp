// Typing a text into terminals as a paste, then submitting it with a carriage return; never at a
// shell prompt, never while the terminal waits for its user's decision.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pty/pty_state.hpp"

namespace nalvo::pty {

// A target whose delivery waits, and the line on its screen that asks its user.
struct HeldDelivery {
  std::string id;
  std::string question;
};

// What became of each listed terminal that has a session.
struct DeliveryReport {
  std::uint32_t sent = 0;              // entries whose terminal got the whole text typed now
  std::vector<HeldDelivery> held;      // waiting until the question on the screen is gone
  std::vector<std::string> shown;      // the shell was at its prompt: shown in the view, not typed
  std::vector<std::string> refused;    // would wait, but too much waits there already
};

// For each listed terminal with a session: typed as a paste (inside the bracketed-paste markers when
// its program asked for them), then, 120 ms later, a carriage return; shown in its view instead when
// its own shell is in the foreground; kept, in order, while its screen asks the user something. Each
// terminal's text goes in whole; one that does not read costs at most the bounded wait per pass.
DeliveryReport deliver_to_terminals(PtyState& state, const std::vector<std::string>& ids, std::string_view text);

// The watcher's turn for a terminal whose output went quiet: tells the page when its screen asks the
// user, and types (or shows) what waited for it once nothing asks any more.
void attend_quiet_terminal(PtyState& state, const std::shared_ptr<TerminalScreen>& screen);

// The block shown in a terminal's view for a message that was not typed: the text with its control
// characters taken out, between two marked lines.
std::string shown_message_block(std::string_view text);

}  // namespace nalvo::pty
