// The pseudo-terminal layer: a master/child pair, a child started on it, its reader and writer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace nalvo::platform {

struct PtySize {
  std::uint16_t rows = 24;
  std::uint16_t cols = 80;
  std::uint16_t pixel_width = 0;
  std::uint16_t pixel_height = 0;
};

// What to start on the child side: variables in `env` are set over the layer's base environment.
struct PtyCommand {
  std::string program;
  std::vector<std::string> args;
  std::optional<std::string> cwd;  // the layer's default (the home folder) when absent
  std::vector<std::pair<std::string, std::string>> env;
};

struct HangupSignal;

// Why a write into a terminal gave up.
inline constexpr const char* not_reading_text = "the program is not reading its input";

// Reads everything the terminal outputs; usable on another thread than the master's.
class PtyReader {
 public:
  PtyReader(int fd, std::shared_ptr<HangupSignal> hangup);
  ~PtyReader();
  PtyReader(const PtyReader&) = delete;
  PtyReader& operator=(const PtyReader&) = delete;

  // Up to `size` bytes; 0 at end of output (the child side closed, or the master was released).
  Result<std::size_t> read(char* buffer, std::size_t size);

 private:
  int fd_;
  std::shared_ptr<HangupSignal> hangup_;
};

// The terminal's input: bytes written here reach the child as typed input. Both writes fail
// once the master is released.
class PtyWriter {
 public:
  PtyWriter(int fd, std::shared_ptr<HangupSignal> hangup);
  ~PtyWriter();
  PtyWriter(const PtyWriter&) = delete;
  PtyWriter& operator=(const PtyWriter&) = delete;

  // As many bytes as the terminal takes now, without waiting.
  Result<std::size_t> write_some(std::string_view data);
  // Every byte, waiting while the child does not read; fails at `deadline` with not_reading_text.
  Status write_all(std::string_view data, std::chrono::steady_clock::time_point deadline);
  Status flush();

 private:
  int fd_;
  std::shared_ptr<HangupSignal> hangup_;
};

struct ChildEnd;

// A started child process; asked without waiting whether it has exited.
class PtyChild {
 public:
  // Starts waiting for the child on a thread of its own, so it is reaped as soon as it ends and
  // never lingers as a zombie, whether or not anyone asks.
  explicit PtyChild(int pid);
  ~PtyChild();  // a child still running is reaped in the background once it ends
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // The exit status once the child has ended, nothing while it runs.
  Result<std::optional<int>> try_wait();
  int pid() const { return pid_; }

 private:
  int pid_;
  std::shared_ptr<ChildEnd> end_;  // null when no thread could wait: then asked here, without waiting
  std::optional<int> status_;
};

// The controlling side. Releasing it closes the terminal: the child gets SIGHUP from the kernel.
class PtyMaster {
 public:
  PtyMaster(int fd, std::shared_ptr<HangupSignal> hangup);
  ~PtyMaster();
  PtyMaster(const PtyMaster&) = delete;
  PtyMaster& operator=(const PtyMaster&) = delete;

  Status resize(PtySize size);
  // The terminal's foreground process group, as job control set it last (tcgetpgrp).
  Result<int> foreground_group() const;
  Result<std::unique_ptr<PtyReader>> clone_reader();
  Result<std::unique_ptr<PtyWriter>> take_writer();

 private:
  int fd_;
  std::shared_ptr<HangupSignal> hangup_;
};

// A freshly opened pair: the master and the child side that a command starts on.
class PtyPair {
 public:
  PtyPair(std::unique_ptr<PtyMaster> master, int child_fd) : master_(std::move(master)), child_fd_(child_fd) {}
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // Starts `command` with the child side as its controlling terminal.
  Result<std::unique_ptr<PtyChild>> spawn(const PtyCommand& command);
  // Closes the child side; done right after a successful start.
  void release_child_side();
  std::unique_ptr<PtyMaster> take_master() { return std::move(master_); }
  PtyMaster& master() { return *master_; }

 private:
  std::unique_ptr<PtyMaster> master_;
  int child_fd_;
};

Result<std::unique_ptr<PtyPair>> open_pty_pair(PtySize size);

}  // namespace nalvo::platform
