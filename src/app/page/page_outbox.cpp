// The outbox to the page: items appended to one growing script, flushed once per GUI turn.
#include "page/page_outbox.hpp"

#include <QTimer>

#include "common/json.hpp"
#include "shell/gui_thread.hpp"

namespace nalvo::app {
namespace {

std::string json_string(std::string_view text) {
  return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

constexpr std::string_view script_end = "]);";

}  // namespace

void PageOutbox::post_event(std::string_view name, std::string_view payload_json) {
  post_item("[\"event\"," + json_string(name) + ",", payload_json);
}

void PageOutbox::post_answer(std::string_view call_id, bool resolved, std::string_view value_json) {
  post_item("[\"answer\"," + json_string(call_id) + (resolved ? ",true," : ",false,"), value_json);
}

// The first item while no flush is under way asks the GUI thread for one; later ones only append.
void PageOutbox::post_item(std::string_view head, std::string_view value_json) {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    if (script_.empty()) {
      script_.append("window.").append(page_inbox_name).append("&&window.").append(page_inbox_name).append("([");
    } else {
      script_ += ',';
    }
    script_.append(head).append(value_json) += ']';
    wake = !flushing_;
    flushing_ = true;
  }
  if (wake) {
    post_to_gui([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->flush();
    });
  }
}

// GUI thread: hands over what gathered, then lets the spacing pass before looking again.
void PageOutbox::flush() {
  std::string script;
  {
    std::lock_guard lock(mutex_);
    script.swap(script_);
    if (script.empty()) {
      flushing_ = false;
      return;
    }
  }
  script.append(script_end);
  deliver_(script);
  QTimer::singleShot(spacing, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->flush();
  });
}

}  // namespace nalvo::app
