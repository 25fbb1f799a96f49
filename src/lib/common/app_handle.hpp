// What the core asks of the desktop shell: events, the asynchronous pool, the browser window.
#pragma once

#include <functional>
#include <string>

#include "common/event_sink.hpp"
#include "common/result.hpp"

namespace nalvo {

class AppHandle : public EventSink {
 public:
  // Runs `task` off the delivering thread; the task answers its call itself.
  virtual void run_async(std::function<void()> task) = 0;
  // The browser overlay window; both run their window work on the event-loop thread.
  virtual Status open_browser_overlay(const std::string& url) = 0;
  virtual Status close_browser_overlay() = 0;
};

}  // namespace nalvo
