// Delivery into terminals: text, a pause, then the carriage return. The table is held only to find
// the sessions; each terminal takes its piece whole, and all of them at once, so one that does not
// read delays neither the others nor anyone typing.
#include "pty/deliver.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace nalvo::pty {
namespace {

using Inputs = std::vector<std::shared_ptr<TerminalInput>>;

// The input of each listed terminal, null where it has no session; nothing from a broken table.
std::optional<Inputs> inputs_of(PtyState& state, const std::vector<std::string>& ids) {
  auto lock = state.lock();
  if (lock.broken()) return std::nullopt;
  Inputs inputs;
  for (const std::string& id : ids) {
    auto found = state.sessions.find(id);
    inputs.push_back(found == state.sessions.end() ? nullptr : found->second.writer);
  }
  return inputs;
}

// Writes `piece` into every input, waits until each took it or gave up, and counts those that took it.
std::uint32_t write_to_each(const Inputs& inputs, std::string_view piece) {
  struct Tally {
    std::mutex mutex;
    std::condition_variable settled;
    std::size_t open = 0;
    std::uint32_t written = 0;
  };
  auto tally = std::make_shared<Tally>();
  for (const auto& input : inputs)
    if (input) ++tally->open;
  for (const auto& input : inputs) {
    if (!input) continue;
    input->write(std::string(piece), [tally](const Status& written, const Status&) {
      std::lock_guard lock(tally->mutex);
      if (written) ++tally->written;
      if (--tally->open == 0) tally->settled.notify_all();
    });
  }
  std::unique_lock lock(tally->mutex);
  tally->settled.wait(lock, [&] { return tally->open == 0; });
  return tally->written;
}

}  // namespace

std::uint32_t deliver_to_terminals(PtyState& state, const std::vector<std::string>& ids, std::string_view text) {
  // A broken table is left alone: nothing is typed anywhere.
  auto inputs = inputs_of(state, ids);
  if (!inputs) return 0;
  std::uint32_t written = write_to_each(*inputs, text);
  inputs.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  // Looked up afresh: a terminal closed meanwhile gets nothing, one started meanwhile gets the return.
  if (auto now = inputs_of(state, ids)) (void)write_to_each(*now, "\r");
  return written;
}

}  // namespace nalvo::pty
