// zsh's start-up files for a terminal, written into a folder only its user can reach.
#include "pty/zsh_start_folder.hpp"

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

// Gives ZDOTDIR back the state the user's start-up left it in (set or not, exported or not), reads
// the user's file `name` from there, and keeps the state it leaves for the files after it.
std::string read_users(const std::string& name) {
  return "if [[ -n $nalvo_user_dotdir_set ]]; then ZDOTDIR=$nalvo_user_dotdir; else unset ZDOTDIR; fi\n"
         "[[ -f \"${ZDOTDIR:-$HOME}/" + name + "\" ]] && builtin source \"${ZDOTDIR:-$HOME}/" + name + "\"\n"
         "if [[ -n ${ZDOTDIR+set} ]]; then nalvo_user_dotdir=$ZDOTDIR nalvo_user_dotdir_set=1\n"
         "else nalvo_user_dotdir_set=; fi\n";
}

const std::string back_to_ours = "ZDOTDIR=$nalvo_own_dotdir\n";

std::string zshenv() {
  return "# The terminal's zsh reads the user's start-up files through these; the last runs its start.\n"
         "nalvo_own_dotdir=$ZDOTDIR nalvo_start=$NALVO_START\n"
         "if [[ -n ${NALVO_ZDOTDIR+set} ]]; then nalvo_user_dotdir=$NALVO_ZDOTDIR nalvo_user_dotdir_set=1\n"
         "else nalvo_user_dotdir_set=; fi\n"
         "unset NALVO_START NALVO_ZDOTDIR\n" +
         read_users(".zshenv") + back_to_ours;
}

// The last file a login shell reads: it removes the folder, now read; ZDOTDIR stays as the user's
// files left it, and the start runs as if typed (Ctrl+C ends it and the prompt follows).
std::string zlogin() {
  return "/bin/rm -rf -- \"$nalvo_own_dotdir\"\n" + read_users(".zlogin") +
         "unset nalvo_own_dotdir nalvo_user_dotdir nalvo_user_dotdir_set\n"
         "builtin eval \"$nalvo_start\"\n";
}

bool write_new_file(const std::filesystem::path& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool whole = true;
  while (whole && !text.empty()) {
    ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    whole = put > 0;
    if (whole) text.remove_prefix(static_cast<std::size_t>(put));
  }
  return ::close(fd) == 0 && whole;
}

const std::string folder_prefix = "nalvo-zsh-";

// Removes the folders that processes now ended made and their shells never got to remove, such
// as when a terminal was closed during its start-up: their names hold the maker's process id.
void remove_abandoned(const std::filesystem::path& temporary) {
  std::error_code error;
  for (std::filesystem::directory_iterator at(temporary, error), end; !error && at != end; at.increment(error)) {
    std::string name = at->path().filename();
    if (!name.starts_with(folder_prefix)) continue;
    char* after = nullptr;
    long maker = std::strtol(name.c_str() + folder_prefix.size(), &after, 10);
    struct stat info {};
    if (maker <= 0 || *after != '-' || ::lstat(at->path().c_str(), &info) != 0 || info.st_uid != ::getuid()) continue;
    if (::kill(static_cast<pid_t>(maker), 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove_all(at->path(), ignored);
  }
}

}  // namespace

std::optional<std::string> zsh_start_folder() {
  std::error_code error;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error) return std::nullopt;
  remove_abandoned(temporary);
  std::string pattern = (temporary / (folder_prefix + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  std::filesystem::path folder = pattern;
  bool written = write_new_file(folder / ".zshenv", zshenv()) &&
                 write_new_file(folder / ".zprofile", read_users(".zprofile") + back_to_ours) &&
                 write_new_file(folder / ".zshrc", read_users(".zshrc") + back_to_ours) &&
                 write_new_file(folder / ".zlogin", zlogin());
  if (written) return folder.string();
  std::filesystem::remove_all(folder, error);
  return std::nullopt;
}

}  // namespace nalvo::pty
