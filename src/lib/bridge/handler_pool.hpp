// A pool of handler threads that grows on demand up to a cap, so slow requests run side by side.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nalvo::bridge {

class HandlerPool {
 public:
  HandlerPool(std::size_t max_threads, std::size_t max_queued);
  ~HandlerPool();  // lets running tasks finish, drops queued ones, joins every thread
  HandlerPool(const HandlerPool&) = delete;
  HandlerPool& operator=(const HandlerPool&) = delete;

  // Queues `task`; false (the task dropped) when the queue is full or no thread can run it.
  bool submit(std::function<void()> task);

 private:
  void run_worker();

  const std::size_t max_threads_;
  const std::size_t max_queued_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace nalvo::bridge
