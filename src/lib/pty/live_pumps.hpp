// The output pumps still running, so whoever owns the sink they emit to can wait for their end.
#pragma once

#include <chrono>

namespace nalvo::pty {

// Counts one pump as running from its making until its destruction; a pump's thread holds it
// until the pump has returned, so no event can follow its end.
class LivePump {
 public:
  LivePump();
  ~LivePump();
  LivePump(LivePump&& other) noexcept;
  LivePump(const LivePump&) = delete;
  LivePump& operator=(const LivePump&) = delete;
  LivePump& operator=(LivePump&&) = delete;

 private:
  bool counted_ = true;
};

// Waits until no pump runs, at most `timeout`; whether none does. Close the sessions first:
// a pump ends once its terminal is released.
bool wait_for_output_pumps(std::chrono::milliseconds timeout);

}  // namespace nalvo::pty
