// Runs the companion as a child process with exactly the environment a test gives it.
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace nalvo::testing {

// The result of one run. exit_code stays -1 unless the child exited normally and both of its
// streams reached end of file.
struct CliRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

using Environment = std::map<std::string, std::string>;

// Owns one child and the read ends of its standard output and error pipes. Copying is deleted, so
// only one object ever kills, reaps or closes them.
class CliProcess {
 public:
  // Starts NALVO_CLI_PATH with `words` as its arguments and `environment` as its whole environment.
  CliProcess(const std::vector<std::string>& words, const Environment& environment) {
    int out_pipe[2], err_pipe[2];
    // O_CLOEXEC keeps these pipe ends out of any other process started meanwhile. The dup2 actions
    // give the child its own descriptors 1 and 2, which dup2 leaves without that flag.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> argument_texts{NALVO_CLI_PATH};
    argument_texts.insert(argument_texts.end(), words.begin(), words.end());
    std::vector<std::string> environment_texts;
    // The std::map yields the variables in name order, and these strings become the child's only
    // environment.
    for (const auto& [name, value] : environment) environment_texts.push_back(name + "=" + value);
    // The char pointers point into argument_texts and environment_texts, which are locals that
    // outlive the posix_spawn call. Each list ends with the null pointer that posix_spawn
    // requires.
    std::vector<char*> argv = pointers(argument_texts), envp = pointers(environment_texts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    int spawned = posix_spawn(&pid_, NALVO_CLI_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    out_fd_ = out_pipe[0];
    err_fd_ = err_pipe[0];
    if (spawned != 0) throw std::runtime_error("posix_spawn");
  }

  // A child that finish did not reap is killed and reaped here, so a test that throws or stops
  // early leaves no process behind.
  ~CliProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) ::close(out_fd_);
    if (err_fd_ >= 0) ::close(err_fd_);
  }

  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Collects both streams until the child closes them, then its exit code; a child still
  // running after 20 s is killed and reported with exit code -1.
  CliRun finish() {
    CliRun run;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop ends only when drain has closed both descriptors, on end of file or on an error.
    while (out_fd_ >= 0 || err_fd_ >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // The 20 s deadline covers the whole loop; each poll waits only for the time that is left.
      if (left.count() <= 0) break;
      pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
      // A failed poll, such as one interrupted by a signal, is retried with a freshly computed
      // remaining time.
      if (::poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
      drain(fds[0], out_fd_, run.out);
      drain(fds[1], err_fd_, run.err);
    }
    // A stream still open here means the deadline passed. The child is killed first so that the
    // waitpid below cannot block.
    if (out_fd_ >= 0 || err_fd_ >= 0) ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by a signal fails WIFEXITED, and a run cut off by the deadline still has an
    // open stream. Both keep exit_code at -1.
    if (WIFEXITED(status) && out_fd_ < 0 && err_fd_ < 0) run.exit_code = WEXITSTATUS(status);
    return run;
  }

 private:
  static std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
  }

  static void drain(const pollfd& polled, int& fd, std::string& into) {
    // POLLHUP and POLLERR also lead to a read. A closed pipe may report only POLLHUP, and the read
    // then returns 0 so the descriptor gets closed.
    if (fd < 0 || !(polled.revents & (POLLIN | POLLHUP | POLLERR))) return;
    char buffer[4096];
    // One read of at most 4096 bytes per poll; longer output arrives over further turns of the
    // loop.
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
    } else {
      ::close(fd);
      fd = -1;
    }
  }

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
};

// Runs the companion to its end without a bridge to talk to.
inline CliRun run_cli(const std::vector<std::string>& words, const Environment& environment) {
  // The temporary's destructor runs after finish, but finish has already set pid_ to -1, so it
  // only closes descriptors.
  return CliProcess(words, environment).finish();
}

}  // namespace nalvo::testing
