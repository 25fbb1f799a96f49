// An event sink that records every event, and lets a test wait for the ones it expects.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/app_handle.hpp"

namespace nalvo::testing {

struct RecordedEvent {
  std::string name;
  Json payload;
};

class RecordingSink : public AppHandle {
 public:
  void emit(const std::string& name, const Json& payload) override;
  void run_async(std::function<void()> task) override;
  Status open_browser_overlay(const std::string& url) override;
  Status close_browser_overlay() override;

  std::vector<RecordedEvent> events() const;
  std::vector<RecordedEvent> events_named(const std::string& name) const;
  // Waits until `done` holds for the recorded events, or the timeout passes; answers whether it held.
  bool wait_for(const std::function<bool(const std::vector<RecordedEvent>&)>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  void clear();

  std::vector<std::string> browser_calls;  // "open URL" / "close", for the dispatcher's tests

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedEvent> events_;
};

}  // namespace nalvo::testing
