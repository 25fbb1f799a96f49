// Output pump throughput against a bare read loop, both fed 64 MiB through a real terminal.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/pty_pair.hpp"
#include "pty/output_pump.hpp"
#include "pty/scrollback_ring.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t payload_size = 64u << 20;

// Serialises every event, as the shell does before handing it to the page, then drops it.
class DiscardingSink : public nalvo::EventSink {
 public:
  void emit(const std::string&, const nalvo::Json& payload) override { serialised += payload.dump().size(); }
  std::size_t serialised = 0;
};

// Terminal-like text: ASCII lines with accented words and an emoji now and then.
std::filesystem::path write_payload() {
  auto path = std::filesystem::temp_directory_path() / "nalvo-pty-bench.txt";
  std::string line = "compilando módulo 0042: ação concluída em 12 ms \xF0\x9F\x9A\x80 [#####-----] 50%\n";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::size_t written = 0; written < payload_size; written += line.size()) out << line;
  return path;
}

// Starts `cat` of the payload on a fresh terminal and hands back its reader.
std::unique_ptr<nalvo::platform::PtyReader> start_feed(const std::filesystem::path& payload,
                                                       std::unique_ptr<nalvo::platform::PtyMaster>& master,
                                                       std::unique_ptr<nalvo::platform::PtyChild>& child) {
  auto pair = nalvo::platform::open_pty_pair({24, 80, 0, 0});
  if (!pair) throw std::runtime_error(pair.error());
  // Raw mode, so the kernel's line discipline does as little as it can and the reader is the limit.
  auto started = (*pair)->spawn({"/bin/sh", {"-c", "stty raw -echo && exec cat \"$0\"", payload.string()},
                                 std::nullopt, {}});
  if (!started) throw std::runtime_error(started.error());
  (*pair)->release_child_side();
  auto reader = (*pair)->master().clone_reader();
  if (!reader) throw std::runtime_error(reader.error());
  child = std::move(started.value());
  master = (*pair)->take_master();
  return std::move(reader.value());
}

struct Run {
  double seconds;
  std::size_t bytes;
};

// `fed` is the raw byte count of one feed (text sizes differ where a read split a character).
Run run_pump(const std::filesystem::path& payload, std::size_t fed) {
  std::unique_ptr<nalvo::platform::PtyMaster> master;
  std::unique_ptr<nalvo::platform::PtyChild> child;
  DiscardingSink sink;
  auto start = Clock::now();
  auto reader = start_feed(payload, master, child);
  auto ring = std::make_shared<nalvo::pty::ScrollbackRing>();
  nalvo::pty::run_pty_output_pump(sink, "t-bench", std::move(reader), ring);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  bool complete = sink.serialised > fed && ring->bytes().ends_with("50%\n");
  return {seconds, complete ? fed : 0};
}

Run run_bare(const std::filesystem::path& payload) {
  std::unique_ptr<nalvo::platform::PtyMaster> master;
  std::unique_ptr<nalvo::platform::PtyChild> child;
  auto start = Clock::now();
  auto reader = start_feed(payload, master, child);
  char buffer[4096];
  std::size_t bytes = 0;
  while (true) {
    auto got = reader->read(buffer, sizeof buffer);
    if (!got || *got == 0) break;
    bytes += *got;
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), bytes};
}

double mib_per_second(const Run& run) { return run.bytes / run.seconds / (1 << 20); }

}  // namespace

int main() {
  auto payload = write_payload();
  Run best_pump{1e9, 0};
  Run best_bare{1e9, 0};
  // Interleaved rounds, best of each, so a noisy moment hurts neither side alone.
  for (int round = 0; round < 5; ++round) {
    Run bare = run_bare(payload);
    Run pump = run_pump(payload, bare.bytes);
    if (pump.seconds < best_pump.seconds) best_pump = pump;
    if (bare.seconds < best_bare.seconds) best_bare = bare;
  }
  std::filesystem::remove(payload);
  std::printf("bytes per run: %zu (best of 5 interleaved rounds each)\n", best_bare.bytes);
  std::printf("pump (read, ring, UTF-8 text, serialised event): %.1f MiB/s\n", mib_per_second(best_pump));
  std::printf("bare read loop: %.1f MiB/s\n", mib_per_second(best_bare));
  std::printf("ratio %.3f\n", mib_per_second(best_pump) / mib_per_second(best_bare));
  return best_bare.bytes >= payload_size && best_pump.bytes == best_bare.bytes ? 0 : 1;
}
