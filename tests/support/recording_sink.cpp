#include "support/recording_sink.hpp"

#include <thread>

namespace nalvo::testing {

void RecordingSink::emit(const std::string& name, const Json& payload) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back({name, payload});
  }
  changed_.notify_all();
}

void RecordingSink::run_async(std::function<void()> task) { std::thread(std::move(task)).detach(); }

Status RecordingSink::open_browser_overlay(const std::string& url) {
  std::lock_guard lock(mutex_);
  browser_calls.push_back("open " + url);
  return {};
}

Status RecordingSink::close_browser_overlay() {
  std::lock_guard lock(mutex_);
  browser_calls.push_back("close");
  return {};
}

std::vector<RecordedEvent> RecordingSink::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<RecordedEvent> RecordingSink::events_named(const std::string& name) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedEvent> named;
  for (const auto& event : events_)
    if (event.name == name) named.push_back(event);
  return named;
}

bool RecordingSink::wait_for(const std::function<bool(const std::vector<RecordedEvent>&)>& done,
                             std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return done(events_); });
}

void RecordingSink::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

}  // namespace nalvo::testing
