// Per-terminal folders of start-up files, private to the user and swept when their maker is gone.
#include "pty/start_folder.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace nalvo::pty {
namespace {

bool write_new_file(const std::filesystem::path& path, std::string_view text) {
  // O_EXCL makes the open fail when the name already exists, a symbolic link included, and 0600
  // leaves the file to its user alone.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool whole = true;
  while (whole && !text.empty()) {
    ssize_t put = ::write(fd, text.data(), text.size());
    // An interrupted write is retried; an error or a write of zero bytes ends the loop with
    // `whole` false.
    if (put < 0 && errno == EINTR) continue;
    whole = put > 0;
    if (whole) text.remove_prefix(static_cast<std::size_t>(put));
  }
  return ::close(fd) == 0 && whole;
}

// Removes the folders starting with `prefix` whose maker, named after it, has ended.
void remove_abandoned(const std::filesystem::path& temporary, const std::string& prefix) {
  std::error_code error;
  for (std::filesystem::directory_iterator at(temporary, error), end; !error && at != end; at.increment(error)) {
    std::string name = at->path().filename();
    if (!name.starts_with(prefix)) continue;
    char* after = nullptr;
    long maker = std::strtol(name.c_str() + prefix.size(), &after, 10);
    struct stat info {};
    // Only names such as "nalvo-zsh-4242-ab12Cd" with a positive number followed by '-' are
    // considered, and lstat, which does not follow a link, must show the entry owned by this user.
    if (maker <= 0 || *after != '-' || ::lstat(at->path().c_str(), &info) != 0 || info.st_uid != ::getuid()) continue;
    // Signal 0 only probes: the folder is kept unless ESRCH says no such process exists.
    if (::kill(static_cast<pid_t>(maker), 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove_all(at->path(), ignored);
  }
}

}  // namespace

std::optional<std::string> make_start_folder(const std::string& kind, const StartFiles& files) {
  std::error_code error;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error) return std::nullopt;
  const std::string prefix = "nalvo-" + kind + "-";
  remove_abandoned(temporary, prefix);
  std::string pattern = (temporary / (prefix + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp replaces XXXXXX and makes the folder reachable only by its user.
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  std::filesystem::path folder = pattern;
  bool written = true;
  // The && stops at the first file that fails, and the folder is then removed with whatever it
  // already holds.
  for (const auto& [name, text] : files) written = written && write_new_file(folder / name, text);
  if (written) return folder.string();
  std::filesystem::remove_all(folder, error);
  return std::nullopt;
}

}  // namespace nalvo::pty
