// Text file reading and atomic replacement.
#include "store/text_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <system_error>

#include "store/temporary_files.hpp"

namespace nalvo::store {
namespace fs = std::filesystem;
namespace {

constexpr int copy_name_attempts = 1000;

std::string errno_text(int number) { return std::error_code(number, std::generic_category()).message(); }

// The errno of a call that just failed, never 0 (some stdio paths fail without setting it).
int last_error() { return errno != 0 ? errno : EIO; }

// Why a file of this type is not read: only regular files end and never block.
std::string not_regular_text(mode_t mode) {
  return S_ISDIR(mode) ? errno_text(EISDIR) : std::string("not a regular file");
}

// Reads an open regular file to its end; O_NONBLOCK stays on, so a pseudo-file that would
// wait for data fails instead.
Result<std::string> read_to_end(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) text.append(buffer, static_cast<std::size_t>(count));
    else if (count == 0) return text;
    else if (errno != EINTR) return fail(errno_text(errno));
  }
}

// The whole of an opened file, checked again to be regular (the path may have changed meanwhile).
Result<std::string> read_opened(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(errno_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(not_regular_text(info.st_mode));
  return read_to_end(fd);
}

// Writes all of `content` to a new file at `path`, flushed to the disk before it is closed.
Status write_new_file(const fs::path& path, std::string_view content) {
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (!file) return fail(errno_text(errno));
  int error = 0;
  errno = 0;
  if (!content.empty() && std::fwrite(content.data(), 1, content.size(), file) != content.size()) error = last_error();
  if (!error && std::fflush(file) != 0) error = last_error();
  if (!error && ::fsync(::fileno(file)) != 0) error = last_error();
  if (std::fclose(file) != 0 && !error) error = last_error();
  if (error) return fail(errno_text(error));
  return {};
}

// Gives the replacement the permissions of the file it replaces, so a user's mode survives a save.
void keep_permissions(const fs::path& target, const fs::path& replacement) {
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  if (error || !fs::is_regular_file(status)) return;
  fs::permissions(replacement, status.permissions(), fs::perm_options::replace, error);
}

// Links what is at `target` to "<target>.invalid-<ms>" when it cannot be read as text (the page
// saw it as empty or unreadable); answers the copy, or null when the target reads fine or is
// missing. A folder is left alone: the rename over it fails on its own.
Result<std::optional<fs::path>> keep_unreadable_copy(const fs::path& target) {
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  if (error || !fs::exists(status) || fs::is_directory(status) || read_text_file(target))
    return std::optional<fs::path>();
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  int link_error = EEXIST;
  for (int attempt = 0; attempt < copy_name_attempts && link_error == EEXIST; ++attempt) {
    fs::path copy = target;
    copy += ".invalid-" + std::to_string(now.count() + attempt);
    // A hard link keeps the very bytes (even of a file nobody may read) until the rename below.
    if (::link(target.c_str(), copy.c_str()) == 0) return std::optional<fs::path>(copy);
    link_error = errno;
  }
  return fail("cannot keep a copy of the unreadable file: " + errno_text(link_error));
}

// Writes `content` to `temporary` and renames it over `path`; the temporary file never stays.
Status replace_through(const fs::path& temporary, const fs::path& path, std::string_view content) {
  if (auto written = write_new_file(temporary, content); !written) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return written;
  }
  keep_permissions(path, temporary);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return fail(errno_text(error));
  }
  return {};
}

}  // namespace

bool path_exists(const fs::path& path) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

Result<std::string> read_text_file(const fs::path& path) {
  // Checked before opening too: opening a device can act on it.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail(errno_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(not_regular_text(info.st_mode));
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(errno_text(errno));
  Result<std::string> text = read_opened(fd);
  ::close(fd);
  if (text && !is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
  return text;
}

Status write_text_file(const fs::path& path, std::string_view content) {
  remove_abandoned_temporaries(path.parent_path());
  auto kept = keep_unreadable_copy(path);
  if (!kept) return std::move(kept).take_error();
  Status replaced = replace_through(temporary_sibling(path), path, content);
  if (!replaced && *kept) {
    // The original is still in place; the copy is not needed.
    std::error_code ignored;
    fs::remove(**kept, ignored);
  }
  return replaced;
}

Status remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) return fail(errno_text(errno));
  return {};
}

}  // namespace nalvo::store
