// Text file reading and atomic replacement.
#include "store/text_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>

#include "store/errno_text.hpp"
#include "store/kept_copies.hpp"
#include "store/new_files.hpp"
#include "store/own_writes.hpp"
#include "store/temporary_files.hpp"

namespace nalvo::store {
namespace fs = std::filesystem;
namespace {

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

// The permissions of the file that replaces `target`: those of the file it replaces, so a
// user's mode survives a save, else those it was made with; readable by its owner either way,
// or every later save would find the store's own text unreadable and keep it aside again.
mode_t replacement_mode(const fs::path& target, const struct stat& made) {
  struct stat replaced {};
  const bool regular = ::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
  return ((regular ? replaced.st_mode : made.st_mode) & 07777) | S_IRUSR;
}

// Fills the new file `fd` with `content`, gives it its permissions and flushes it to the disk;
// answers its metadata once filled.
Result<struct stat> fill_replacement(int fd, const fs::path& target, std::string_view content) {
  struct stat made {};
  if (int error = write_all(fd, content)) return fail(errno_text(error));
  if (::fstat(fd, &made) != 0) return fail(errno_text(errno));
  if (::fchmod(fd, replacement_mode(target, made)) != 0) return fail(errno_text(errno));
  if (::fsync(fd) != 0 || ::fstat(fd, &made) != 0) return fail(errno_text(errno));
  return made;
}

// Writes `content` to `temporary` and renames it over `path`; the temporary file never stays.
Status replace_through(const fs::path& temporary, const fs::path& path, std::string_view content) {
  const int fd = create_new_file(temporary);
  if (fd < 0) return fail(errno_text(errno));
  Result<struct stat> filled = fill_replacement(fd, path, content);
  if (::close(fd) != 0 && filled) filled = fail(errno_text(errno));
  if (filled && std::rename(temporary.c_str(), path.c_str()) != 0) filled = fail(errno_text(errno));
  if (!filled) {
    ::unlink(temporary.c_str());
    return std::move(filled).take_error();
  }
  remember_own_write(path, *filled);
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
  const std::optional<fs::path> kept = keep_unreadable_copy(path);
  Status replaced = replace_through(temporary_sibling(path), path, content);
  if (!replaced && kept) {
    // The original is still in place; the copy is not needed.
    std::error_code ignored;
    fs::remove(*kept, ignored);
  }
  return replaced;
}

Status remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) return fail(errno_text(errno));
  return {};
}

}  // namespace nalvo::store
