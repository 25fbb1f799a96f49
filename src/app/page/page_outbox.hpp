// What the shell sends to the main window's page, answers and events alike: queued from any thread in
// arrival order and taken by the page link as one message, each payload in the JSON text its writer made
// (not encoded again on the way; the page reads it once). While the link is busy sending, items gather and
// go out together with the next take.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "common/json.hpp"

namespace nalvo::app {

class PageOutbox {
 public:
  // `wake` runs on the posting thread when the first item arrives after a take; the woken side takes.
  using Wake = std::function<void()>;
  explicit PageOutbox(Wake wake) : wake_(std::move(wake)) {}

  // Any thread. `payload_json` and `value_json` are JSON text (valid UTF-8, one value each).
  void post_event(std::string_view name, std::string_view payload_json);
  void post_answer(std::string_view call_id, bool resolved, std::string_view value_json);

  // Everything gathered since the last take as one JSON array of items, ["event", name, payload] or
  // ["answer", id, resolved, value]; empty when nothing gathered.
  std::string take();

 private:
  void post_item(std::string_view head, std::string_view value_json);

  Wake wake_;
  std::mutex mutex_;
  std::string batch_;  // the array being filled, without its closing bracket; empty when nothing waits
  bool woken_ = false;  // a wake went out and its take has not come yet
};

// JSON text of `value`; invalid UTF-8 is replaced rather than thrown on.
std::string json_text(const Json& value);

}  // namespace nalvo::app
