// Runs one command entry and answers its call exactly once.
#include "core/dispatcher.hpp"

#include <exception>

namespace nalvo {
namespace {

void run_entry(const CommandEntry& entry, const CommandCall& call, AppHandle& app, const StateRegistry& states) {
  try {
    CommandContext context(app, states, call);
    CommandOutcome outcome = entry.run(context);
    if (outcome) call.answer.resolve(outcome.value());
    else call.answer.reject(Json(outcome.error()));
  } catch (const CommandDecodeError& error) {
    call.answer.reject(Json(error.text));
  } catch (const std::exception& error) {
    call.answer.reject(Json("command `" + call.name + "` failed: " + error.what()));
  }
}

}  // namespace

bool dispatch_command(CommandCall call, AppHandle& app, const StateRegistry& states) {
  const CommandEntry* entry = find_command(call.name);
  if (!entry) return false;
  if (entry->asynchronous) {
    app.run_async([entry, call = std::move(call), &app, &states] { run_entry(*entry, call, app, states); });
  } else {
    run_entry(*entry, call, app, states);
  }
  return true;
}

}  // namespace nalvo
