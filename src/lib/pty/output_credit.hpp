// The page's acknowledgements of terminal output: how much of each terminal's output the page has
// taken in, which paces that terminal's output pump.
#pragma once

#include <cstdint>
#include <string>

#include "pty/pty_state.hpp"

namespace nalvo::pty {

// The page has taken in `count` more characters of terminal `id`'s "pty-output" data (UTF-16 code
// units, as the page's strings count them). Unknown ids are ignored. Never blocks on a command.
void acknowledge_pty_output(PtyState& state, const std::string& id, std::uint64_t count);

// A page connection came or went: nothing sent before is owed any more, and no pump waits on it.
void reset_pty_output_credit(PtyState& state);

}  // namespace nalvo::pty
