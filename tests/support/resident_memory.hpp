// The process's resident memory now, for tests and benchmarks that bound what a server holds.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace nalvo::testing {

// In KiB, from /proc; unlike the peak of getrusage it falls again when memory is given back.
inline long resident_kib() {
  long pages = 0, resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Samples resident memory on its own thread from construction until stop(), keeping the highest.
class ResidentPeak {
 public:
  explicit ResidentPeak(std::chrono::milliseconds every) : start_(resident_kib()), peak_(start_) {
    sampler_ = std::thread([this, every] {
      while (sampling_) {
        peak_ = std::max(peak_.load(), resident_kib());
        std::this_thread::sleep_for(every);
      }
    });
  }
  ~ResidentPeak() { stop(); }

  long start_kib() const { return start_; }

  // How far above its start resident memory went, in KiB.
  long stop() {
    sampling_ = false;
    if (sampler_.joinable()) sampler_.join();
    return peak_ - start_;
  }

 private:
  const long start_;
  std::atomic<long> peak_;
  std::atomic<bool> sampling_{true};
  std::thread sampler_;
};

}  // namespace nalvo::testing
