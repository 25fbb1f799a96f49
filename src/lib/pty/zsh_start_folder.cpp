// zsh's start-up files for a terminal, written into a folder only its user can reach.
#include "pty/zsh_start_folder.hpp"

#include "pty/start_folder.hpp"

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

}  // namespace

std::optional<std::string> zsh_start_folder() {
  return make_start_folder("zsh", {{".zshenv", zshenv()},
                                   {".zprofile", read_users(".zprofile") + back_to_ours},
                                   {".zshrc", read_users(".zshrc") + back_to_ours},
                                   {".zlogin", zlogin()}});
}

}  // namespace nalvo::pty
