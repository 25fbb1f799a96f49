// Where each of the page's calls runs: shell operations on the GUI thread (those of events need none),
// named commands on the command threads; none of them on the page link's thread.
#pragma once

#include "common/command.hpp"
#include "page/page_message.hpp"

namespace nalvo::app {

class Shell;

// Checks `call` against the access rules and hands it on; its answer goes out through `answer`.
void route_page_call(Shell& shell, PageCall call, CommandAnswer answer);

}  // namespace nalvo::app
