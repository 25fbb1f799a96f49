// Exclusive creation and whole writes on raw descriptors.
#include "store/new_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nalvo::store {
namespace {

// Reads 64 KiB at a time until read returns 0 (end of file). An interrupted read is retried;
// otherwise the first read or write errno is answered, or 0.
int copy_to_end(int source, int destination) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(source, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return 0;
    if (int error = write_all(destination, {buffer, static_cast<std::size_t>(count)})) return error;
  }
}

}  // namespace

// With O_EXCL the open fails if anything already has the name, so the file is always fresh. It
// answers -1 with errno set; 0666 is still narrowed by the umask.
int create_new_file(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
}

// Loops over partial writes: for 100 bytes of which write takes 60, the next call gets the last
// 40. Answers 0 or the errno.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return EIO;  // never loop on a write that takes nothing
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

int copy_into_new_file(int source, const std::filesystem::path& destination, mode_t mode) {
  const int fd = create_new_file(destination);
  if (fd < 0) return errno;
  int error = copy_to_end(source, fd);
  // fchmod runs after the copy, so the requested mode is not narrowed by the umask.
  if (!error && ::fchmod(fd, mode) != 0) error = errno;
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  // Any failure removes the half-written file; an earlier failed create has already returned, so
  // only a file made here is removed.
  if (error) ::unlink(destination.c_str());
  return error;
}

}  // namespace nalvo::store
