// Delivery into terminals: text, a pause with no lock held, then the carriage return.
#include "pty/deliver.hpp"

#include <chrono>
#include <thread>

namespace nalvo::pty {

std::uint32_t deliver_to_terminals(PtyState& state, const std::vector<std::string>& ids, std::string_view text) {
  std::uint32_t written = 0;
  {
    auto lock = state.lock();
    // A broken table is left alone: nothing is typed anywhere.
    if (lock.broken()) return 0;
    for (const std::string& id : ids) {
      auto found = state.sessions.find(id);
      if (found == state.sessions.end()) continue;
      if (!found->second.writer->write_all(text)) continue;
      (void)found->second.writer->flush();
      ++written;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  {
    auto lock = state.lock();
    if (lock.broken()) return written;
    for (const std::string& id : ids) {
      auto found = state.sessions.find(id);
      if (found == state.sessions.end()) continue;
      (void)found->second.writer->write_all("\r");
      (void)found->second.writer->flush();
    }
  }
  return written;
}

}  // namespace nalvo::pty
