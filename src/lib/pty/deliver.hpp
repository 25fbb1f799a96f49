// Typing a text into terminals as if pasted, then submitting it with a carriage return.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pty/pty_state.hpp"

namespace nalvo::pty {

// Writes `text` into every listed terminal that has a session, waits 120 ms, then writes a carriage
// return to every listed terminal that exists then. Answers how many entries of `ids` got the whole
// text. Each terminal's text goes in whole; a terminal that does not read costs at most the bounded
// wait per pass, and only this delivery waits for it.
std::uint32_t deliver_to_terminals(PtyState& state, const std::vector<std::string>& ids, std::string_view text);

}  // namespace nalvo::pty
