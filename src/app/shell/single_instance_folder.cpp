// Another user who could write this folder could take the socket's name and swallow launches.
#include "shell/single_instance_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nalvo::app {

namespace {

std::string octal_mode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// `follow_links` is off for the folder we make ourselves: a link there was put by someone else.
Status check_private(const std::string& folder, bool follow_links) {
  struct stat info {};
  if ((follow_links ? stat(folder.c_str(), &info) : lstat(folder.c_str(), &info)) != 0)
    return fail(folder + ": " + std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) return fail(folder + " is not a folder");
  if (info.st_uid != geteuid()) return fail(folder + " belongs to another user");
  if ((info.st_mode & 077) != 0)
    return fail(folder + " is open to other users (mode " + octal_mode(info.st_mode) + ")");
  return {};
}

}  // namespace

Result<std::string> single_instance_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    if (Status usable = check_private(runtime, true); !usable) return std::move(usable).take_error();
    return std::string(runtime);
  }
  const char* temporary = std::getenv("TMPDIR");
  std::string folder =
      std::string(temporary && temporary[0] == '/' ? temporary : "/tmp") + "/nalvo-" + std::to_string(geteuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(folder + ": " + std::strerror(errno));
  if (Status usable = check_private(folder, false); !usable) return std::move(usable).take_error();
  return folder;
}

}  // namespace nalvo::app
