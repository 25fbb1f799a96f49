// What the shell sends to the main window's page, answers and events alike: queued from any thread in
// arrival order and taken by the page link as one message, each payload in the JSON text its writer made
// (not encoded again on the way; the page reads it once). While the link is busy sending, or the page is
// behind, items gather and go out together with the next take. Past a bound in memory, what gathered
// moves to a private temporary file and goes out from there first, so a page that does not read costs
// disk rather than memory, and loses nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "common/json.hpp"

namespace nalvo::app {

// Items kept in memory before they move to the file.
inline constexpr std::size_t outbox_memory_limit = 16 * 1024 * 1024;

class PageOutbox {
 public:
  // `wake` runs on the posting thread when the first item arrives after a take; the woken side takes.
  using Wake = std::function<void()>;
  explicit PageOutbox(Wake wake, std::size_t memory_limit = outbox_memory_limit)
      : wake_(std::move(wake)), memory_limit_(memory_limit) {}
  ~PageOutbox();
  PageOutbox(const PageOutbox&) = delete;
  PageOutbox& operator=(const PageOutbox&) = delete;

  // Any thread. `payload_json` and `value_json` are JSON text (valid UTF-8, one value each).
  void post_event(std::string_view name, std::string_view payload_json);
  void post_answer(std::string_view call_id, bool resolved, std::string_view value_json);

  // The oldest items gathered as one JSON array of items, ["event", name, payload] or
  // ["answer", id, resolved, value]: all that is in memory, or the oldest run that moved to the file;
  // empty when nothing gathered. What it leaves is said by `waiting`.
  std::string take();
  // Whether a take would give something.
  bool waiting();
  // Drops everything gathered, in memory and in the file.
  void clear();
  // Bytes of items held in memory now.
  std::size_t held_in_memory();

 private:
  void post_item(std::string_view head, std::string_view value_json);
  void spill();
  std::string read_spilled();

  Wake wake_;
  const std::size_t memory_limit_;
  std::mutex mutex_;
  std::string batch_;  // the array being filled, without its closing bracket; empty when nothing waits
  bool woken_ = false;  // a wake went out and its take has not come yet
  int spill_ = -1;  // the file, made on first need: runs of items, each after its length line
  std::uint64_t spill_read_ = 0, spill_written_ = 0;
};

// JSON text of `value`; invalid UTF-8 is replaced rather than thrown on.
std::string json_text(const Json& value);

}  // namespace nalvo::app
