// Hard links first: they keep the very bytes, even of a file nobody may read.
#include "store/kept_copies.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

#include "store/new_files.hpp"
#include "store/own_writes.hpp"
#include "store/text_files.hpp"

namespace nalvo::store {
namespace fs = std::filesystem;
namespace {

constexpr int copy_name_attempts = 1000;

// The errno of a failed copy of the bytes, 0 when the copy was made.
int copy_regular_file(const fs::path& target, const struct stat& info, const fs::path& copy) {
  const int source = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (source < 0) return errno;
  struct stat opened {};
  int error = 0;
  // The name may have been given to another file since it was looked at.
  if (::fstat(source, &opened) != 0) error = errno;
  else if (opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) error = ESTALE;
  else error = copy_into_new_file(source, copy, info.st_mode & 0777);
  ::close(source);
  return error;
}

int copy_symbolic_link(const fs::path& target, const fs::path& copy) {
  std::error_code error;
  const fs::path destination = fs::read_symlink(target, error);
  if (!error) fs::create_symlink(destination, copy, error);
  return error.value();
}

// Where no hard link can be made (a file system without them, protected links, another mount).
int copy_by_content(const fs::path& target, const struct stat& info, const fs::path& copy) {
  if (S_ISREG(info.st_mode)) return copy_regular_file(target, info, copy);
  if (S_ISLNK(info.st_mode)) return copy_symbolic_link(target, copy);
  return ENOTSUP;  // a pipe, a socket or a device holds no bytes of its own
}

}  // namespace

std::optional<fs::path> keep_unreadable_copy(const fs::path& target) {
  // What reads as missing (a link to nothing too) held no text; a folder is left alone.
  struct stat followed {}, info {};
  if (::stat(target.c_str(), &followed) != 0 || S_ISDIR(followed.st_mode)) return std::nullopt;
  if (::lstat(target.c_str(), &info) != 0) return std::nullopt;
  if (read_text_file(target) || is_own_write(target, info)) return std::nullopt;
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  bool linkable = true;
  for (int attempt = 0; attempt < copy_name_attempts; ++attempt) {
    fs::path copy = target;
    copy += ".invalid-" + std::to_string(now.count() + attempt);
    if (linkable) {
      if (::link(target.c_str(), copy.c_str()) == 0) return copy;
      if (errno == EEXIST) continue;
      linkable = false;
    }
    const int error = copy_by_content(target, info, copy);
    if (error == 0) return copy;
    if (error != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace nalvo::store
