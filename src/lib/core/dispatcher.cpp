// Runs one command entry and answers its call exactly once.
#include "core/dispatcher.hpp"

#include "pty/output_credit.hpp"
#include "pty/pty_state.hpp"

namespace nalvo {
namespace {

// An entry that handed its answer to later work leaves the call to it, unless it failed after all.
void run_entry(const CommandEntry& entry, const CommandCall& call, AppHandle& app, const StateRegistry& states) {
  CommandContext context(app, states, call);
  CommandOutcome outcome = outcome_of(call.name, [&] { return entry.run(context); });
  if (context.answers_later() && outcome) return;
  answer_with(call.answer, outcome);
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

void acknowledge_output(const StateRegistry& states, const std::string& terminal_id, std::uint64_t count) {
  if (auto table = states.get<pty::PtyState>()) pty::acknowledge_pty_output(*table, terminal_id, count);
}

void output_received(const StateRegistry& states, std::uint64_t count) {
  if (auto table = states.get<pty::PtyState>()) pty::pty_output_received(*table, count);
}

void set_output_drawn(const StateRegistry& states, const std::string& terminal_id, bool drawn) {
  if (auto table = states.get<pty::PtyState>()) pty::set_pty_output_drawn(*table, terminal_id, drawn);
}

void set_output_pacing(const StateRegistry& states, bool page_connected) {
  if (auto table = states.get<pty::PtyState>()) pty::set_pty_output_pacing(*table, page_connected);
}

}  // namespace nalvo
