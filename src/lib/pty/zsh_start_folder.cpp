// zsh's start-up files for terminals, written once per process into a folder only its user can reach.
#include "pty/zsh_start_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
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

// The last file a login shell reads: ZDOTDIR stays as the user's files left it, and the start runs
// as if typed (Ctrl+C ends it and the prompt follows).
std::string zlogin() {
  return read_users(".zlogin") +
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

std::optional<std::filesystem::path> make_folder() {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "nalvo-zsh-XXXXXX").string();
  if (error || !::mkdtemp(pattern.data())) return std::nullopt;
  std::filesystem::path folder = pattern;
  bool written = write_new_file(folder / ".zshenv", zshenv()) &&
                 write_new_file(folder / ".zprofile", read_users(".zprofile") + back_to_ours) &&
                 write_new_file(folder / ".zshrc", read_users(".zshrc") + back_to_ours) &&
                 write_new_file(folder / ".zlogin", zlogin());
  if (written) return folder;
  std::filesystem::remove_all(folder, error);
  return std::nullopt;
}

// The process's folder, removed at its end by the process that made it (not by a forked child).
class StartFolder {
 public:
  ~StartFolder() {
    std::error_code error;
    if (folder_ && maker_ == ::getpid()) std::filesystem::remove_all(*folder_, error);
  }

  std::optional<std::string> get() {
    std::lock_guard lock(mutex_);
    if (!folder_ || ::access((*folder_ / ".zlogin").c_str(), R_OK) != 0) {
      std::error_code error;
      if (folder_) std::filesystem::remove_all(*folder_, error);
      folder_ = make_folder();
      maker_ = ::getpid();
    }
    if (!folder_) return std::nullopt;
    return folder_->string();
  }

 private:
  std::mutex mutex_;
  std::optional<std::filesystem::path> folder_;
  pid_t maker_ = 0;
};

}  // namespace

std::optional<std::string> zsh_start_folder() {
  static StartFolder folder;
  return folder.get();
}

}  // namespace nalvo::pty
