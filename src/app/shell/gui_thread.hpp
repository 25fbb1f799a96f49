// Hands work to the GUI thread from any thread: fire-and-forget, or waiting for its result.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace nalvo::app {

// Creates the relay object that posted work runs on; call once, on the GUI thread.
void start_gui_relay();

// Queues `work` for the GUI thread; queued work runs in the order it was posted.
void post_to_gui(std::function<void()> work);

// The result of `work` run on the GUI thread; nothing when the event loop ended before it ran.
template <class Work>
auto on_gui_thread(Work work) -> std::optional<decltype(work())> {
  using Value = decltype(work());
  if (QThread::currentThread() == QCoreApplication::instance()->thread()) return work();
  auto promise = std::make_shared<std::promise<Value>>();
  auto future = promise->get_future();
  post_to_gui([promise, work = std::move(work)]() mutable { promise->set_value(work()); });
  try {
    return future.get();
  } catch (const std::future_error&) {
    return std::nullopt;  // the posted work was dropped with the event loop
  }
}

}  // namespace nalvo::app
