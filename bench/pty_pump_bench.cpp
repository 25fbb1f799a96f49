// Output pump against a bare read loop, 1, 8 and 32 terminals flooding at once: CPU time per GiB
// (getrusage) and bytes per second, paired round by round, median and spread of the ratios.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pty_pair.hpp"
#include "pty/output_pump.hpp"
#include "pty/scrollback_ring.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t total_payload = 256u << 20;  // split among the terminals of a run
constexpr int rounds = 5;

// Shaped like the shell's outbox: every pump appends its event text to one queue under a mutex; one
// consumer thread (the GUI thread there) takes the whole queue at a time, reads every byte of it (standing
// in for the shell's conversion before the page gets it) and waits out the outbox's spacing before it takes
// again. A pump wakes the consumer only when it sleeps with nothing to take.
class OutboxSink : public nalvo::EventSink {
 public:
  static constexpr std::chrono::milliseconds spacing{4};

  OutboxSink() : consumer_([this] { consume(); }) {}
  ~OutboxSink() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    consumer_.join();
  }

  void emit(const std::string& name, const nalvo::Json& payload) override { emit_serialized(name, payload.dump()); }
  void emit_serialized(const std::string&, std::string_view payload_json) override {
    bool wake;
    {
      std::lock_guard lock(mutex_);
      queue_.append(payload_json);
      wake = idle_;
      idle_ = false;
    }
    if (wake) wake_.notify_one();
  }

  std::size_t consumed() const { return consumed_.load(); }

 private:
  void consume() {
    std::string taken;
    std::unique_lock lock(mutex_);
    while (true) {
      if (queue_.empty()) {
        if (stopping_) return;
        idle_ = true;
        wake_.wait(lock, [this] { return stopping_ || !idle_; });
        continue;
      }
      taken.clear();
      taken.swap(queue_);
      lock.unlock();
      checksum_ ^= read_every_byte(taken);
      consumed_ += taken.size();
      std::this_thread::sleep_for(spacing);
      lock.lock();
    }
  }

  static std::uint64_t read_every_byte(const std::string& text) {
    std::uint64_t sum = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + at, 8);
      sum += word;
    }
    for (; at < text.size(); ++at) sum += static_cast<unsigned char>(text[at]);
    return sum;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::string queue_;
  bool idle_ = false;  // the consumer waits for a wake-up
  bool stopping_ = false;
  std::atomic<std::size_t> consumed_{0};
  std::uint64_t checksum_ = 0;
  std::thread consumer_;
};

// Terminal-like text: ASCII lines with accented words, an emoji and a colour now and then.
std::filesystem::path write_payload(std::size_t size) {
  auto path = std::filesystem::temp_directory_path() / ("nalvo-pty-bench-" + std::to_string(size) + ".txt");
  std::string line =
      "compilando m\xC3\xB3" "dulo 0042: a\xC3\xA7\xC3\xA3o conclu\xC3\xAD" "da em 12 ms \xF0\x9F\x9A\x80 "
      "\x1B[32m[#####-----]\x1B[0m 50%\n";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::size_t written = 0; written + line.size() <= size; written += line.size()) out << line;
  return path;
}

// One flooding terminal: `cat` of the payload, raw, so the line discipline does as little as it can.
struct Feed {
  std::unique_ptr<nalvo::platform::PtyMaster> master;
  std::unique_ptr<nalvo::platform::PtyChild> child;
  std::unique_ptr<nalvo::platform::PtyReader> reader;
};

Feed start_feed(const std::filesystem::path& payload) {
  auto pair = nalvo::platform::open_pty_pair({24, 80, 0, 0});
  if (!pair) throw std::runtime_error(pair.error());
  auto started = (*pair)->spawn({"/bin/sh", {"-c", "stty raw -echo && exec cat \"$0\"", payload.string()},
                                 std::nullopt, {}});
  if (!started) throw std::runtime_error(started.error());
  (*pair)->release_child_side();
  auto reader = (*pair)->master().clone_reader();
  if (!reader) throw std::runtime_error(reader.error());
  return {(*pair)->take_master(), std::move(started.value()), std::move(reader.value())};
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& value) { return value.tv_sec + value.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Run {
  double seconds = 0;
  double cpu = 0;
  std::size_t bytes = 0;
  double mib_per_second() const { return bytes / seconds / (1 << 20); }
  double cpu_per_gib() const { return cpu / bytes * (1u << 30); }
};

std::size_t read_all(nalvo::platform::PtyReader& reader) {
  char buffer[4096];
  std::size_t bytes = 0;
  while (true) {
    auto got = reader.read(buffer, sizeof buffer);
    if (!got || *got == 0) return bytes;
    bytes += *got;
  }
}

// Every terminal is started (and blocked on a full buffer) before the clock and the CPU count start.
template <class Body>
Run timed(const std::filesystem::path& payload, int sessions, Body body) {
  std::vector<Feed> feeds;
  for (int i = 0; i < sessions; ++i) feeds.push_back(start_feed(payload));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  double cpu_before = cpu_seconds();
  auto start = Clock::now();
  Run run;
  run.bytes = body(feeds);
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpu = cpu_seconds() - cpu_before;
  return run;
}

Run run_bare(const std::filesystem::path& payload, int sessions) {
  return timed(payload, sessions, [](std::vector<Feed>& feeds) {
    std::atomic<std::size_t> bytes{0};
    std::vector<std::thread> readers;
    for (auto& feed : feeds) readers.emplace_back([&bytes, &feed] { bytes += read_all(*feed.reader); });
    for (auto& reader : readers) reader.join();
    return bytes.load();
  });
}

// Counts the raw bytes each pump read: the ring keeps them, and the sink must have consumed at least as much text.
Run run_pump(const std::filesystem::path& payload, int sessions, std::size_t expected) {
  return timed(payload, sessions, [expected](std::vector<Feed>& feeds) -> std::size_t {
    std::vector<std::shared_ptr<nalvo::pty::ScrollbackRing>> rings;
    std::size_t consumed;
    {
      OutboxSink sink;
      std::vector<std::thread> pumps;
      for (std::size_t i = 0; i < feeds.size(); ++i) {
        rings.push_back(std::make_shared<nalvo::pty::ScrollbackRing>());
        pumps.emplace_back([&sink, &feeds, &rings, i] {
          nalvo::pty::run_pty_output_pump(sink, "t-bench-" + std::to_string(i), std::move(feeds[i].reader), rings[i],
                                          nullptr);
        });
      }
      for (auto& pump : pumps) pump.join();
      while (sink.consumed() < expected) std::this_thread::yield();
      consumed = sink.consumed();
    }
    bool complete = consumed >= expected;
    for (auto& ring : rings) complete = complete && ring->bytes().ends_with("50%\n");
    return complete ? expected : 0;
  });
}

struct Spread {
  double median, low, high;
};

Spread spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

}  // namespace

// Arguments: the terminal counts to run (1 8 32 when none are given).
int main(int argc, char** argv) {
  // The pumps log each end of output on standard output; the report goes to the real one alone.
  std::FILE* report = fdopen(dup(STDOUT_FILENO), "w");
  if (!report || !std::freopen("/dev/null", "w", stdout)) return 1;
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::stoi(argv[i]));
  if (counts.empty()) counts = {1, 8, 32};
  bool complete = true;
  std::fprintf(report, "%d paired rounds per line (bare and pump alternate which goes first); ratios pump/bare: median (min-max)\n",
              rounds);
  for (int sessions : counts) {
    auto payload = write_payload(total_payload / sessions);
    const std::size_t expected = std::filesystem::file_size(payload) * sessions;
    std::vector<double> bare_speed, pump_speed, speed_ratio, bare_cpu, pump_cpu, cpu_ratio;
    for (int round = 0; round < rounds; ++round) {
      Run bare, pump;
      if (round % 2 == 0) {
        bare = run_bare(payload, sessions);
        pump = run_pump(payload, sessions, expected);
      } else {
        pump = run_pump(payload, sessions, expected);
        bare = run_bare(payload, sessions);
      }
      complete = complete && bare.bytes == expected && pump.bytes == expected;
      bare_speed.push_back(bare.mib_per_second());
      pump_speed.push_back(pump.mib_per_second());
      speed_ratio.push_back(pump.mib_per_second() / bare.mib_per_second());
      bare_cpu.push_back(bare.cpu_per_gib());
      pump_cpu.push_back(pump.cpu_per_gib());
      cpu_ratio.push_back(pump.cpu_per_gib() / bare.cpu_per_gib());
    }
    std::filesystem::remove(payload);
    auto [bs, bs_low, bs_high] = spread(bare_speed);
    auto [ps, ps_low, ps_high] = spread(pump_speed);
    auto [sr, sr_low, sr_high] = spread(speed_ratio);
    auto [bc, bc_low, bc_high] = spread(bare_cpu);
    auto [pc, pc_low, pc_high] = spread(pump_cpu);
    auto [cr, cr_low, cr_high] = spread(cpu_ratio);
    std::fprintf(report, "%2d terminals, %zu MiB each\n", sessions, expected / sessions >> 20);
    std::fprintf(report, "  throughput  bare %.0f MiB/s (%.0f-%.0f), pump to the consumer %.0f MiB/s (%.0f-%.0f), ratio %.2f (%.2f-%.2f)\n",
                bs, bs_low, bs_high, ps, ps_low, ps_high, sr, sr_low, sr_high);
    std::fprintf(report, "  CPU per GiB bare %.2f s (%.2f-%.2f), pump %.2f s (%.2f-%.2f), ratio %.2f (%.2f-%.2f)\n", bc, bc_low,
                bc_high, pc, pc_low, pc_high, cr, cr_low, cr_high);
    std::fflush(report);
  }
  return complete ? 0 : 1;
}
