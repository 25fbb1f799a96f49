// The single handler of the page's named commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/command.hpp"

namespace nalvo {

// The entry of a command name (exact bytes), or null when the name is unknown.
const CommandEntry* find_command(std::string_view name);

// Answers the call (now, or from the asynchronous pool) and says yes when the name is known;
// says no and leaves the call unanswered when it is not, so the shell rejects it itself.
bool dispatch_command(CommandCall call, AppHandle& app, const StateRegistry& states);

// The page link's own messages, not commands of the table: the page took in `count` characters of a
// terminal's output; it received `count` characters of terminals' output; it draws a terminal's view or
// not; a page connection came (true) or went (false). They return at once, on any thread.
void acknowledge_output(const StateRegistry& states, const std::string& terminal_id, std::uint64_t count);
void output_received(const StateRegistry& states, std::uint64_t count);
void set_output_drawn(const StateRegistry& states, const std::string& terminal_id, bool drawn);
void set_output_pacing(const StateRegistry& states, bool page_connected);

}  // namespace nalvo
