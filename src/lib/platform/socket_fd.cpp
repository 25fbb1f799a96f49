// Closing descriptors and wording system errors.
#include "platform/socket_fd.hpp"

#include <unistd.h>

#include <cstring>

namespace nalvo::platform {

void SocketFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string system_error_text(int error) {
  char buffer[256];
  // The GNU variant answers a pointer that may or may not be `buffer`.
  return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace nalvo::platform
