// fork and exec with the descriptors placed by hand: only async-signal-safe calls in the child.
#include "platform/process_child.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nalvo::platform {

namespace {

constexpr int child_reads_from = 3;
constexpr int child_writes_to = 4;

}  // namespace

Result<ChildProcess> spawn_with_socket(const std::string& program, const std::vector<std::string>& arguments,
                                       int socket) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The child writes its exec error here; a successful exec closes it unwritten.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return fail(std::strerror(errno));
  int null_output = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_output < 0) {
    int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return fail(std::strerror(error));
  }
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);  // we ended before the signal was armed
    // Above the descriptors the child keeps, so placing them overwrites none of these.
    int channel = fcntl(socket, F_DUPFD, child_writes_to + 1);
    int errors = fcntl(report[1], F_DUPFD_CLOEXEC, child_writes_to + 1);
    int output = fcntl(null_output, F_DUPFD, child_writes_to + 1);
    if (channel < 0 || errors < 0 || output < 0) _exit(127);
    dup2(output, STDOUT_FILENO);
    dup2(channel, child_reads_from);
    dup2(channel, child_writes_to);
    // Nothing else of ours (terminals, sockets, the engine's pipes) may stay open in the child.
    close_range(child_writes_to + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    execv(program.c_str(), argv.data());
    int error = errno;
    ssize_t ignored = write(errors, &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  int fork_error = errno;
  ::close(null_output);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return fail(std::strerror(fork_error));
  }
  int exec_error = 0;
  ssize_t got;
  while ((got = read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got > 0) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return fail(std::strerror(exec_error));
  }
  int watch = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (watch < 0) {
    int error = errno;
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return fail(std::strerror(error));
  }
  fcntl(watch, F_SETFD, FD_CLOEXEC);
  return ChildProcess{pid, watch};
}

std::optional<ChildEnd> reap_child(pid_t pid) {
  int status = 0;
  pid_t done;
  while ((done = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done == 0) return std::nullopt;
  if (done < 0) return ChildEnd{false, -1};  // reaped elsewhere: it has ended all the same
  if (WIFSIGNALED(status)) return ChildEnd{true, WTERMSIG(status)};
  return ChildEnd{false, WEXITSTATUS(status)};
}

}  // namespace nalvo::platform
