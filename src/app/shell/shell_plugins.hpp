// The shell's own operations that the page may call: events, clipboard, dialog, opener, updater, process.
#pragma once

#include <string>

#include "common/command.hpp"

namespace nalvo::app {

class Shell;

// Runs one allowed operation ("plugin:area|name") on the GUI thread and answers it.
void run_plugin_operation(Shell& shell, const std::string& operation, const Json& args, const CommandAnswer& answer);

// Whether the URL opener may hand `url` to the system: only mailto:, tel:, http:// and https://.
bool opener_allows(const std::string& url);

}  // namespace nalvo::app
