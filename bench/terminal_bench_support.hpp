// What the terminal benchmarks share: a sink that keeps each terminal's output, a terminal started
// raw once it says it is there, and a throw-away home with a plain shell.
#pragma once

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "common/bridge_state.hpp"
#include "pty/ensure_pty.hpp"

namespace nalvo::bench {

// Keeps what each terminal printed, and wakes whoever waits for more of it.
class OutputSink : public nalvo::EventSink {
 public:
  void emit(const std::string&, const nalvo::Json& payload) override {
    std::lock_guard lock(mutex_);
    output_[payload["id"].get<std::string>()] += payload["data"].get<std::string>();
    changed_.notify_all();
  }

  bool wait_for(const std::string& id, const std::string& needle, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return output_[id].find(needle) != std::string::npos; });
  }

  std::size_t size_of(const std::string& id) {
    std::lock_guard lock(mutex_);
    return output_[id].size();
  }

  bool wait_past(const std::string& id, std::size_t size, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return output_[id].size() > size; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::string> output_;
};

// Starts `program` in the terminal `id` on a raw terminal and waits until it is there.
inline void start_raw_terminal(OutputSink& sink, nalvo::pty::PtyState& state, const std::string& id,
                               const std::string& program) {
  nalvo::BridgeState bridge;
  bridge.token = "1";
  std::string command = "stty raw -echo; printf 'ready-%s\\n' " + id + "; " + program;
  auto started = nalvo::pty::ensure_pty(sink, state, bridge, {id, std::nullopt, std::nullopt, command, std::nullopt});
  if (!started) throw std::runtime_error(started.error());
  if (!sink.wait_for(id, "ready-" + id, std::chrono::seconds(15))) throw std::runtime_error("no start of " + id);
}

// HOME is a fresh folder named after `name` and this process, the shell is /bin/sh; removed at the end.
class ThrowAwayHome {
 public:
  explicit ThrowAwayHome(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
    setenv("HOME", path_.c_str(), 1);
    setenv("SHELL", "/bin/sh", 1);
    unsetenv("USERPROFILE");
  }
  ~ThrowAwayHome() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  ThrowAwayHome(const ThrowAwayHome&) = delete;
  ThrowAwayHome& operator=(const ThrowAwayHome&) = delete;

 private:
  std::filesystem::path path_;
};

}  // namespace nalvo::bench
