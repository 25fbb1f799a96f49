// Another user who could write this folder could take the socket's name and swallow launches;
// one who made its name first must not keep the program from starting.
#include "shell/single_instance_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/log.hpp"
#include "store/data_paths.hpp"

namespace nalvo::app {

namespace {

constexpr char fallback_name[] = "instance";

std::string octal_mode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// `follow_links` is off for the folders we make ourselves: a link there was put by someone else.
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

// Makes `folder` for this user alone, unless something is there already.
Status make_private_folder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(folder + ": " + std::strerror(errno));
  return {};
}

bool belongs_to_another_user(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && info.st_uid != geteuid();
}

// The fallback for a temporary folder name that another user took first.
Result<std::string> home_folder_instead_of(const std::string& taken) {
  Result<std::filesystem::path> root = store::data_root();
  if (!root) return fail(taken + " belongs to another user, and " + root.error());
  const std::string folder = (*root / fallback_name).string();
  if (Status made = make_private_folder(folder); !made) return std::move(made).take_error();
  if (Status usable = check_private(folder, false); !usable) return std::move(usable).take_error();
  log_error("[shell] " + taken + " pertence a outro usuário; instância única em " + folder + "\n");
  return folder;
}

// "nalvo-<uid>" in the temporary folder, made for this user alone.
Result<std::string> temporary_instance_folder() {
  const char* temporary = std::getenv("TMPDIR");
  std::string folder =
      std::string(temporary && temporary[0] == '/' ? temporary : "/tmp") + "/nalvo-" + std::to_string(geteuid());
  if (Status made = make_private_folder(folder); !made) return std::move(made).take_error();
  if (belongs_to_another_user(folder)) return home_folder_instead_of(folder);
  if (Status usable = check_private(folder, false); !usable) return std::move(usable).take_error();
  return folder;
}

}  // namespace

// A runtime folder others can reach (as after `su` without `-l`) is passed over for the temporary one.
Result<std::string> single_instance_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    Status usable = check_private(runtime, true);
    if (usable) return std::string(runtime);
    Result<std::string> instead = temporary_instance_folder();
    if (instead) log_error("[shell] XDG_RUNTIME_DIR inutilizável (" + usable.error() + "); instância única em " + *instead + "\n");
    return instead;
  }
  return temporary_instance_folder();
}

}  // namespace nalvo::app

