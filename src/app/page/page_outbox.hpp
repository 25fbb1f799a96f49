// What the shell sends to the main window's page, answers and events alike: queued from any thread in
// arrival order and handed over as one script, each payload in the JSON text its writer made (not encoded
// again on the way; the page's engine reads it once). A lone item goes at once; while items keep coming,
// the GUI thread is woken at most once per spacing and takes all that gathered meanwhile.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace nalvo::app {

class PageOutbox : public std::enable_shared_from_this<PageOutbox> {
 public:
  // `deliver` runs on the GUI thread with the script that hands the queued items to the page.
  using Deliver = std::function<void(const std::string& script)>;
  explicit PageOutbox(Deliver deliver) : deliver_(std::move(deliver)) {}

  static constexpr std::chrono::milliseconds spacing{4};

  // Any thread. `payload_json` and `value_json` are JSON text (valid UTF-8, one value each).
  void post_event(std::string_view name, std::string_view payload_json);
  void post_answer(std::string_view call_id, bool resolved, std::string_view value_json);

 private:
  void post_item(std::string_view head, std::string_view value_json);
  void flush();

  Deliver deliver_;
  std::mutex mutex_;
  std::string script_;  // the script being filled; empty when nothing waits
  bool flushing_ = false;  // a flush is queued, or the spacing after one runs: new items only wait
};

// The page-side receiver the script calls, installed by shell_api.js.
inline constexpr std::string_view page_inbox_name = "__NALVO_SHELL_INBOX__";

}  // namespace nalvo::app
