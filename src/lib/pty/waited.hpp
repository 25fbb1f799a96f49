// Waiting for work that tells its outcome to a callback, for callers that want the outcome here.
#pragma once

#include <future>
#include <memory>

namespace nalvo::pty {

// Starts `start(tell)` and waits until `tell` got the outcome, from whichever thread.
template <class T, class Start>
T wait_for_outcome(Start start) {
  auto outcome = std::make_shared<std::promise<T>>();
  auto future = outcome->get_future();
  start([outcome](T value) { outcome->set_value(std::move(value)); });
  return future.get();
}

}  // namespace nalvo::pty
