// The bare read loop the application's terminal benchmark compares with: runs one shell command in each
// of N fresh terminals at once, reads every one to its end, and prints {"bytes", "seconds"} as JSON.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/pty_pair.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TERMINALS COMMAND\n", argv[0]);
    return 2;
  }
  const int terminals = std::stoi(argv[1]);
  const std::string command = argv[2];
  std::vector<std::unique_ptr<nalvo::platform::PtyPair>> pairs;
  std::vector<std::unique_ptr<nalvo::platform::PtyChild>> children;
  std::vector<std::unique_ptr<nalvo::platform::PtyReader>> readers;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < terminals; ++i) {
    auto pair = nalvo::platform::open_pty_pair({24, 80, 0, 0});
    if (!pair) return 1;
    auto child = (*pair)->spawn({"/bin/sh", {"-c", command}, std::nullopt, {}});
    if (!child) return 1;
    (*pair)->release_child_side();
    auto reader = (*pair)->master().clone_reader();
    if (!reader) return 1;
    children.push_back(std::move(child.value()));
    readers.push_back(std::move(reader.value()));
    pairs.push_back(std::move(pair.value()));
  }
  std::atomic<std::size_t> bytes{0};
  std::vector<std::thread> threads;
  for (auto& reader : readers) {
    threads.emplace_back([&bytes, &reader] {
      char buffer[4096];
      while (true) {
        auto got = reader->read(buffer, sizeof buffer);
        if (!got || *got == 0) return;
        bytes += *got;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("{\"bytes\": %zu, \"seconds\": %.6f}\n", bytes.load(), seconds);
  return 0;
}
