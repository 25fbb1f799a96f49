// The pseudo-terminal layer over posix_openpt, fork and execve.
#include "platform/pty_pair.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace nalvo::platform {

// Tells the reader that the master was released, so it closes its own copy of the terminal:
// only when the last master descriptor closes does the kernel hang up the child side.
struct HangupSignal {
  std::atomic<bool> raised{false};
  int event_fd = -1;
  ~HangupSignal() {
    if (event_fd >= 0) ::close(event_fd);
  }
};

namespace {

std::string system_text(int error) { return std::strerror(error); }

void close_quietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The variables a child never inherits from this process.
bool is_withheld_variable(std::string_view name) {
  return name == "QTWEBENGINE_CHROMIUM_FLAGS" || name == "QTWEBENGINE_REMOTE_DEBUGGING";
}

// The base environment (this process's, minus the engine's debugging flags, with the terminal
// type the page emulates), then the command's own variables over it.
std::vector<std::string> child_environment(const PtyCommand& command) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    std::string name(text.substr(0, equals));
    if (is_withheld_variable(name)) continue;
    variables[name] = std::string(text.substr(equals + 1));
  }
  variables["TERM"] = "xterm-256color";
  variables["COLORTERM"] = "truecolor";  // the view draws 24-bit colour
  for (const auto& [name, value] : command.env) variables[name] = value;
  std::vector<std::string> lines;
  lines.reserve(variables.size());
  for (const auto& [name, value] : variables) lines.push_back(name + "=" + value);
  return lines;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// What the child reports through the status pipe when it cannot get to its program.
struct SpawnFailure {
  int stage;  // 0: terminal set-up, 1: working folder, 2: exec
  int error;
};

// Tells the parent, from the forked child, which stage failed and why; then ends the child.
[[noreturn]] void report_spawn_failure(int status_fd, int stage) {
  SpawnFailure failure{stage, errno};
  [[maybe_unused]] auto written = ::write(status_fd, &failure, sizeof failure);
  ::_exit(127);
}

// Runs in the forked child: only async-signal-safe calls from here to execve.
[[noreturn]] void run_child(int terminal_fd, int status_fd, const char* cwd, const char* program, char** argv,
                            char** envp) {
  auto report = [status_fd](int stage) { report_spawn_failure(status_fd, stage); };
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) ::signal(signal_number, SIG_DFL);
  if (::setsid() < 0) report(0);
  if (::ioctl(terminal_fd, TIOCSCTTY, 0) < 0) report(0);
  for (int target = 0; target < 3; ++target)
    if (::dup2(terminal_fd, target) < 0) report(0);
  if (terminal_fd > 2) ::close(terminal_fd);
  // Nothing else of this process (other terminals, sockets) reaches the program.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) < 0)
    for (int fd = 3; fd < 4096; ++fd)
      if (fd != status_fd) ::close(fd);
  if (cwd && ::chdir(cwd) < 0) report(1);
  ::execve(program, argv, envp);
  report_spawn_failure(status_fd, 2);
}

// How waitpid's status reads as an exit status: the code, or 128 plus the signal that ended it.
int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Children let go while running whose reaping thread could not start; swept by later releases.
std::mutex unreaped_mutex;
std::vector<int> unreaped;

// Collects the listed children that have ended since, without waiting for the others.
void sweep_unreaped() {
  std::lock_guard lock(unreaped_mutex);
  std::erase_if(unreaped, [](int pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Reaps a child that was let go while still running, so it never lingers as a zombie. Without a
// thread to wait for it, it is left for a later sweep; nothing here may throw.
void reap_in_background(int pid) noexcept {
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    try {
      std::lock_guard lock(unreaped_mutex);
      unreaped.push_back(pid);
    } catch (...) {
      // Out of memory as well: the child stays a zombie until this process ends.
    }
  }
}

}  // namespace

PtyReader::PtyReader(int fd, std::shared_ptr<HangupSignal> hangup) : fd_(fd), hangup_(std::move(hangup)) {}

PtyReader::~PtyReader() { close_quietly(fd_); }

Result<std::size_t> PtyReader::read(char* buffer, std::size_t size) {
  while (true) {
    if (fd_ < 0) return std::size_t{0};
    if (hangup_->raised.load(std::memory_order_acquire)) {
      close_quietly(fd_);
      return std::size_t{0};
    }
    ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    if (errno == EIO) return std::size_t{0};  // every child-side descriptor is closed
    if (errno != EAGAIN) return fail(system_text(errno));
    pollfd waits[2] = {{fd_, POLLIN, 0}, {hangup_->event_fd, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 && errno != EINTR) return fail(system_text(errno));
  }
}

PtyWriter::PtyWriter(int fd, std::shared_ptr<HangupSignal> hangup) : fd_(fd), hangup_(std::move(hangup)) {}

PtyWriter::~PtyWriter() { close_quietly(fd_); }

Result<std::size_t> PtyWriter::write_some(std::string_view data) {
  std::size_t written = 0;
  while (written < data.size()) {
    if (hangup_->raised.load(std::memory_order_acquire)) return fail("the terminal was closed");
    ssize_t put = ::write(fd_, data.data() + written, data.size() - written);
    if (put > 0) {
      written += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN) return fail(system_text(errno));
    break;
  }
  return written;
}

Status PtyWriter::write_all(std::string_view data, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    Result<std::size_t> put = write_some(data);
    if (!put) return std::move(put).take_error();
    data.remove_prefix(*put);
    if (data.empty()) return {};
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return fail(not_reading_text);
    // The hang-up wakes the wait, so releasing the terminal never waits for a stuck write.
    pollfd waits[2] = {{fd_, POLLOUT, 0}, {hangup_->event_fd, POLLIN, 0}};
    if (::poll(waits, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) return fail(system_text(errno));
  }
}

// Writes go straight to the terminal; there is nothing buffered to push out.
Status PtyWriter::flush() { return {}; }

// What the thread that reaps a child found: set once, when the child has ended.
struct ChildEnd {
  std::mutex mutex;
  bool ended = false;
  int status = 0;
  std::optional<std::string> error;  // the wait itself failed
};

PtyChild::PtyChild(int pid) : pid_(pid) {
  auto end = std::make_shared<ChildEnd>();
  try {
    std::thread([pid, end] {
      int status = 0;
      pid_t done;
      while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
      }
      int error = errno;
      std::lock_guard lock(end->mutex);
      if (done < 0) end->error = system_text(error);
      else end->status = exit_status(status);
      end->ended = true;
    }).detach();
    end_ = std::move(end);
  } catch (const std::system_error&) {
    // No thread to be had: the exit test asks the system itself, and a release reaps as before.
  }
}

PtyChild::~PtyChild() {
  try {
    sweep_unreaped();
  } catch (...) {
    // The next release tries again.
  }
  if (!end_ && !status_) reap_in_background(pid_);
}

Result<std::optional<int>> PtyChild::try_wait() {
  if (status_) return status_;
  if (end_) {
    std::lock_guard lock(end_->mutex);
    if (end_->error) return fail(*end_->error);
    if (end_->ended) status_ = end_->status;
    return status_;
  }
  int status = 0;
  pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done < 0) return fail(system_text(errno));
  if (done == 0) return std::optional<int>();
  status_ = exit_status(status);
  return status_;
}

PtyMaster::PtyMaster(int fd, std::shared_ptr<HangupSignal> hangup) : fd_(fd), hangup_(std::move(hangup)) {}

PtyMaster::~PtyMaster() {
  close_quietly(fd_);
  hangup_->raised.store(true, std::memory_order_release);
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(hangup_->event_fd, &one, sizeof one);
}

Status PtyMaster::resize(PtySize size) {
  winsize window{size.rows, size.cols, size.pixel_width, size.pixel_height};
  if (::ioctl(fd_, TIOCSWINSZ, &window) < 0) return fail(system_text(errno));
  return {};
}

Result<int> PtyMaster::foreground_group() const {
  pid_t group = ::tcgetpgrp(fd_);
  if (group < 0) return fail(system_text(errno));
  return static_cast<int>(group);
}

Result<std::unique_ptr<PtyReader>> PtyMaster::clone_reader() {
  int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return fail(system_text(errno));
  return std::make_unique<PtyReader>(copy, hangup_);
}

Result<std::unique_ptr<PtyWriter>> PtyMaster::take_writer() {
  int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return fail(system_text(errno));
  return std::make_unique<PtyWriter>(copy, hangup_);
}

PtyPair::~PtyPair() { release_child_side(); }

void PtyPair::release_child_side() { close_quietly(child_fd_); }

Result<std::unique_ptr<PtyChild>> PtyPair::spawn(const PtyCommand& command) {
  if (child_fd_ < 0) return fail("the child side is already released");
  // Everything the child needs is built before fork: after it only async-signal-safe calls run.
  std::vector<std::string> argv_texts{command.program};
  argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_texts = child_environment(command);
  std::vector<char*> argv = pointers_to(argv_texts);
  std::vector<char*> envp = pointers_to(env_texts);
  std::optional<std::string> cwd = command.cwd;
  if (!cwd) {
    if (const char* home = std::getenv("HOME")) cwd = home;
  }
  int status_pipe[2];
  if (::pipe2(status_pipe, O_CLOEXEC) < 0) return fail(system_text(errno));
  pid_t pid = ::fork();
  if (pid < 0) {
    int error = errno;
    ::close(status_pipe[0]);
    ::close(status_pipe[1]);
    return fail(system_text(error));
  }
  if (pid == 0)
    run_child(child_fd_, status_pipe[1], cwd ? cwd->c_str() : nullptr, command.program.c_str(), argv.data(),
              envp.data());
  ::close(status_pipe[1]);
  SpawnFailure failure{};
  ssize_t got;
  while ((got = ::read(status_pipe[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  ::close(status_pipe[0]);
  if (got <= 0) return std::make_unique<PtyChild>(pid);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (failure.stage == 1) return fail("pasta '" + *cwd + "': " + system_text(failure.error));
  if (failure.stage == 2) return fail(command.program + ": " + system_text(failure.error));
  return fail(system_text(failure.error));
}

namespace {

// The terminal's child side, opened close-on-exec from the master.
int open_child_side(int master_fd) {
  int fd = ::ioctl(master_fd, TIOCGPTPEER, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 || (errno != EINVAL && errno != ENOTTY)) return fd;
  char name[128];
  if (::ptsname_r(master_fd, name, sizeof name) != 0) return -1;
  return ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

Result<std::unique_ptr<PtyPair>> open_pty_pair(PtySize size) {
  // Both ends are close-on-exec from the start: a program another thread starts meanwhile (a terminal
  // launching, a URL handed to the system) must never inherit them, or this terminal never hangs up.
  int master_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_fd < 0) return fail(system_text(errno));
  int child_fd = -1;
  if (::grantpt(master_fd) < 0 || ::unlockpt(master_fd) < 0 || (child_fd = open_child_side(master_fd)) < 0) {
    int error = errno;
    ::close(master_fd);
    return fail(system_text(error));
  }
  winsize window{size.rows, size.cols, size.pixel_width, size.pixel_height};
  ::ioctl(child_fd, TIOCSWINSZ, &window);
  // Non-blocking, so a write can give up on a child that never reads and a read can notice hang-up.
  ::fcntl(master_fd, F_SETFL, ::fcntl(master_fd, F_GETFL) | O_NONBLOCK);
  auto hangup = std::make_shared<HangupSignal>();
  hangup->event_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (hangup->event_fd < 0) {
    int error = errno;
    ::close(master_fd);
    ::close(child_fd);
    return fail(system_text(error));
  }
  return std::make_unique<PtyPair>(std::make_unique<PtyMaster>(master_fd, std::move(hangup)), child_fd);
}

}  // namespace nalvo::platform
