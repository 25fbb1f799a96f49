// Routing of the page's calls: an application command, or a shell operation ("plugin:area|name").
#include "page/page_calls.hpp"

#include "shell/gui_thread.hpp"
#include "shell/shell.hpp"
#include "shell/shell_plugins.hpp"

namespace nalvo::app {

void route_page_call(Shell& shell, PageCall call, CommandAnswer answer) {
  // Non-object arguments are rejected before any routing, whatever the name.
  if (!call.arguments.is_object()) {
    answer.reject(Json("invalid args for command `" + call.name + "`: expected a JSON object"));
    return;
  }
  // Names without the "plugin:" prefix go to the shell's command routing; no access rule is
  // checked for them here.
  if (call.name.rfind("plugin:", 0) != 0) {
    shell.route_command(CommandCall{std::move(call.name), std::move(call.arguments), std::move(answer)});
    return;
  }
  if (!shell.context().access.allows(call.name)) {
    answer.reject(Json("operação não permitida pelas regras de acesso: " + call.name));
    return;
  }
  // Event operations run at once on the calling thread.
  if (call.name.rfind("plugin:event|", 0) == 0) {
    run_plugin_operation(shell, call.name, call.arguments, answer);
    return;
  }
  // Every other shell operation is moved onto the GUI thread. The lambda owns the call and the
  // answer, since this frame is gone by the time it runs.
  post_to_gui([&shell, call = std::move(call), answer = std::move(answer)] {
    run_plugin_operation(shell, call.name, call.arguments, answer);
  });
}

}  // namespace nalvo::app
