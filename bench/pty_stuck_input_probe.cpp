// What 1,000 writes of 1 MiB cost when the terminal's program never reads its input: the growth of
// resident memory while they wait and after the terminal is closed, and when the last answer comes;
// against the same writes into a terminal whose program reads everything (paired, run by run).
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "paired_runs.hpp"
#include "pty/session_commands.hpp"
#include "terminal_bench_support.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int runs = 3;
constexpr int writes = 1000;
constexpr std::size_t piece_size = 1 << 20;
// Past this, a run stops waiting for answers and closes the terminal.
constexpr auto answer_cap = 60s;

using nalvo::bench::OutputSink;

double resident_mib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024;
  return 0;
}

// The answers of the writes: how many came, how many were failures, when the last came.
class Answers {
 public:
  void record(bool ok) {
    std::lock_guard lock(mutex_);
    ++count_;
    if (!ok) ++failed_;
    last_ = Clock::now();
    changed_.notify_all();
  }

  bool wait_all(int expected, Clock::time_point until) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, until, [&] { return count_ >= expected; });
  }

  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  int failed() {
    std::lock_guard lock(mutex_);
    return failed_;
  }
  Clock::time_point last() {
    std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
  int failed_ = 0;
  Clock::time_point last_{};
};

struct Figures {
  double waiting_mib;      // growth once every write was given
  double closed_mib;       // growth after the close, every answer in
  double last_answer_s;    // from the first write to the last answer before the close (cap when not all came)
  int answered_before_close;
  int failed;          // answered with an error, refused at once or given up
};

Figures run_once(OutputSink& sink, nalvo::pty::PtyState& state, const std::string& id, const std::string& program) {
  nalvo::bench::start_raw_terminal(sink, state, id, program);

  ::malloc_trim(0);
  double before = resident_mib();
  auto answers = std::make_shared<Answers>();
  auto first = Clock::now();
  for (int i = 0; i < writes; ++i)
    nalvo::pty::write_pty(state, id, std::string(piece_size, 'x'),
                          [answers](nalvo::Status status) { answers->record(static_cast<bool>(status)); });
  Figures figures{};
  figures.waiting_mib = resident_mib() - before;
  bool all = answers->wait_all(writes, first + answer_cap);
  figures.answered_before_close = answers->count();
  figures.failed = answers->failed();
  figures.last_answer_s =
      std::chrono::duration<double>(all ? answers->last() - first : Clock::duration(answer_cap)).count();
  if (!nalvo::pty::close_pty(state, id)) throw std::runtime_error("close failed");
  if (!answers->wait_all(writes, Clock::now() + 30s)) throw std::runtime_error("answers missing after the close");
  std::this_thread::sleep_for(200ms);
  figures.closed_mib = resident_mib() - before;
  return figures;
}

}  // namespace

int main() {
  nalvo::bench::ThrowAwayHome home("nalvo-stuck-probe");
  OutputSink sink;
  nalvo::pty::PtyState state;
  std::vector<double> stuck_waiting, stuck_closed, stuck_last, reading_waiting, reading_closed, reading_last;
  for (int run = 1; run <= runs; ++run) {
    Figures reading = run_once(sink, state, "t-reading-" + std::to_string(run), "exec cat > /dev/null");
    Figures stuck = run_once(sink, state, "t-stuck-" + std::to_string(run), "exec sleep 100000");
    std::printf(
        "run %d: stuck: +%.1f MiB waiting, +%.1f MiB after close, %d answered by %.2f s (%d failed) | "
        "reading: +%.1f MiB, +%.1f MiB, %d answered by %.2f s (%d failed)\n",
        run, stuck.waiting_mib, stuck.closed_mib, stuck.answered_before_close, stuck.last_answer_s, stuck.failed,
        reading.waiting_mib, reading.closed_mib, reading.answered_before_close, reading.last_answer_s, reading.failed);
    stuck_waiting.push_back(stuck.waiting_mib);
    stuck_closed.push_back(stuck.closed_mib);
    stuck_last.push_back(stuck.last_answer_s);
    reading_waiting.push_back(reading.waiting_mib);
    reading_closed.push_back(reading.closed_mib);
    reading_last.push_back(reading.last_answer_s);
  }
  std::printf("%d writes of %zu bytes, %d paired runs (answers waited for at most %lld s):\n", writes, piece_size,
              runs, static_cast<long long>(std::chrono::seconds(answer_cap).count()));
  nalvo::bench::print_spread_line("stuck: resident growth while waiting, MiB", stuck_waiting);
  nalvo::bench::print_spread_line("stuck: resident growth after the close, MiB", stuck_closed);
  nalvo::bench::print_spread_line("stuck: last answer, s", stuck_last);
  nalvo::bench::print_spread_line("reading: resident growth while writing, MiB", reading_waiting);
  nalvo::bench::print_spread_line("reading: resident growth after the close, MiB", reading_closed);
  nalvo::bench::print_spread_line("reading: last answer, s", reading_last);
  std::vector<double> ratio;
  for (int i = 0; i < runs; ++i) ratio.push_back(stuck_last[i] / std::max(reading_last[i], 1e-3));
  nalvo::bench::print_spread_line("last answer ratio (stuck / reading)", ratio);
  return 0;
}
