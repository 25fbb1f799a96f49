// The handler pool: threads are started only when every existing one is busy.
#include "bridge/handler_pool.hpp"

#include <system_error>

namespace nalvo::bridge {

HandlerPool::HandlerPool(std::size_t max_threads, std::size_t max_queued)
    : max_threads_(max_threads), max_queued_(max_queued) {}

HandlerPool::~HandlerPool() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool HandlerPool::submit(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (stopping_ || queue_.size() >= max_queued_) return false;
  if (idle_ <= queue_.size() && threads_.size() < max_threads_) {
    try {
      threads_.emplace_back([this] { run_worker(); });
      ++idle_;  // counted before it runs, so a burst does not start a thread per task
    } catch (const std::system_error&) {
      // No new thread: the task waits for a busy one, unless there is none at all.
      if (threads_.empty()) return false;
    }
  }
  queue_.push_back(std::move(task));
  lock.unlock();
  work_ready_.notify_one();
  return true;
}

void HandlerPool::run_worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    --idle_;
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // release what the task holds (its socket) before waiting again
    lock.lock();
    ++idle_;
  }
}

}  // namespace nalvo::bridge
