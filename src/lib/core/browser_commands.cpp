// The two browser-window commands: bodies live in the desktop shell, behind AppHandle.
#include "common/command_entries.hpp"

namespace nalvo {

// Declared extern so the command table can reach these constants.
extern const CommandEntry open_browser_overlay_entry;
extern const CommandEntry close_browser_overlay_entry;

const CommandEntry open_browser_overlay_entry = {
    "open_browser_overlay", true, [](CommandContext& context) -> CommandOutcome {
      std::string url = context.args.text("url");
      return as_outcome(context.app.open_browser_overlay(url));
    }};

const CommandEntry close_browser_overlay_entry = {
    "close_browser_overlay", true,
    [](CommandContext& context) -> CommandOutcome { return as_outcome(context.app.close_browser_overlay()); }};

}  // namespace nalvo
