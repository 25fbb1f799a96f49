// Atomic replacement of the executable: temporary sibling, full write, fsync, mode, rename.
// The running process keeps its old image; the next start runs the new file.
#include "update/update_install.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace nalvo::update {
namespace fs = std::filesystem;
namespace {

Error install_failed(int error_number) {
  return fail("falha ao instalar a atualização: " + std::string(std::strerror(error_number)));
}

// Writes all of `bytes`, going on after interrupted or short writes.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Flushes the folder entry so the rename survives a crash; a failure here changes nothing.
void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Status install_executable(const fs::path& executable, std::string_view package) {
  std::error_code ignored;
  fs::path target = fs::weakly_canonical(executable, ignored);
  if (target.empty()) target = executable;
  std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return install_failed(errno);
  bool written = write_all(fd, package) && ::fsync(fd) == 0 && ::fchmod(fd, 0755) == 0;
  int error_number = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error_number = errno;
  }
  if (written && ::rename(temporary.c_str(), target.c_str()) == 0) {
    sync_folder(target.parent_path());
    return {};
  }
  if (written) error_number = errno;
  ::unlink(temporary.c_str());
  return install_failed(error_number);
}

}  // namespace nalvo::update
