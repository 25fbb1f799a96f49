// Process identity from kill(2) and /proc/<pid>/stat.
#include "platform/process_identity.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>

namespace nalvo::platform {
namespace {

// The whole of a small /proc file, read close-on-exec (std::ifstream opens without it).
std::optional<std::string> read_proc_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[1024];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
      continue;
    }
    ::close(fd);
    if (count < 0) return std::nullopt;
    return text;
  }
}

}  // namespace

std::optional<std::uint64_t> process_start_time(long pid) {
  const std::optional<std::string> line = read_proc_file("/proc/" + std::to_string(pid) + "/stat");
  if (!line) return std::nullopt;
  // The command name in parentheses may hold spaces and parentheses; fields are counted after its last ")".
  const std::size_t name_end = line->rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(line->substr(name_end + 1));
  std::string skipped;
  for (int field = 3; field < 22; ++field) fields >> skipped;  // the start time is field 22
  std::uint64_t start_time = 0;
  if (!(fields >> start_time)) return std::nullopt;
  return start_time;
}

// Read each time, never cached: a forked child is a process of its own.
std::optional<std::uint64_t> own_start_time() { return process_start_time(::getpid()); }

bool process_is_running(long pid, std::optional<std::uint64_t> start_time) {
  if (pid <= 0) return true;  // not one process: never judged gone
  // EPERM means the process exists and belongs to another user.
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  if (!start_time) return true;
  const std::optional<std::uint64_t> actual = process_start_time(pid);
  return !actual || *actual == *start_time;
}

}  // namespace nalvo::platform
