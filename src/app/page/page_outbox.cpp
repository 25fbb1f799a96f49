// The outbox to the page: items appended to one growing JSON array, taken whole by the link.
#include "page/page_outbox.hpp"

namespace nalvo::app {

std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

namespace {

std::string json_string(std::string_view text) { return json_text(Json(std::string(text))); }

}  // namespace

void PageOutbox::post_event(std::string_view name, std::string_view payload_json) {
  post_item("[\"event\"," + json_string(name) + ",", payload_json);
}

void PageOutbox::post_answer(std::string_view call_id, bool resolved, std::string_view value_json) {
  post_item("[\"answer\"," + json_string(call_id) + (resolved ? ",true," : ",false,"), value_json);
}

// The first item after a take wakes the link; later ones only append until it takes them.
void PageOutbox::post_item(std::string_view head, std::string_view value_json) {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    batch_ += batch_.empty() ? '[' : ',';
    batch_.append(head).append(value_json) += ']';
    wake = !woken_;
    woken_ = true;
  }
  if (wake) wake_();
}

std::string PageOutbox::take() {
  std::string batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(batch_);
    woken_ = false;
  }
  if (!batch.empty()) batch += ']';
  return batch;
}

}  // namespace nalvo::app
