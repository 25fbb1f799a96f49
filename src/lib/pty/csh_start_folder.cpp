// csh's start-up files for a terminal: the user's, read from the real home, then the terminal's PATH.
#include "pty/csh_start_folder.hpp"

#include "pty/shell_words.hpp"
#include "pty/start_folder.hpp"

namespace nalvo::pty {
namespace {

// Read by a login csh in place of the user's .cshrc or .tcshrc: it reads the user's with the real
// home, then makes this folder the home again so that the .login read next is ours.
const std::string cshrc =
    "set nalvo_own = \"$home\"\n"
    "setenv HOME \"$NALVO_HOME\"\n"
    "set home = \"$NALVO_HOME\"\n"
    "unsetenv NALVO_HOME\n"
    "if ( $?tcsh && -r ~/.tcshrc ) then\n"
    "  source ~/.tcshrc\n"
    "else if ( -r ~/.cshrc ) then\n"
    "  source ~/.cshrc\n"
    "endif\n"
    "set nalvo_home = \"$home\"\n"
    "set home = \"$nalvo_own\"\n";

// The user's .login, and the history that the real home would have given, then the terminal's PATH
// in front of what they left.
std::string login(const std::string& path) {
  return "setenv HOME \"$nalvo_home\"\n"
         "set home = \"$nalvo_home\"\n"
         "/bin/rm -rf -- \"$nalvo_own\"\n"
         "unset nalvo_own nalvo_home\n"
         "if ( -r ~/.login ) source ~/.login\n"
         "if ( $?tcsh && ! $?histfile && -r ~/.history ) history -L\n"
         "set nalvo_path = (" + path_words(path, shell_quote) + " )\n"
         "foreach nalvo_entry ( $path:q )\n"
         "  set nalvo_seen = 0\n"
         "  foreach nalvo_have ( $nalvo_path:q )\n"
         "    if ( \"$nalvo_have\" == \"$nalvo_entry\" ) set nalvo_seen = 1\n"
         "  end\n"
         "  if ( ! $nalvo_seen && \"$nalvo_entry\" != \"\" ) set nalvo_path = ( $nalvo_path:q $nalvo_entry:q )\n"
         "end\n"
         "set path = ( $nalvo_path:q )\n"
         "unset nalvo_path nalvo_entry nalvo_have nalvo_seen\n";
}

}  // namespace

std::optional<std::string> csh_start_folder(const std::string& path) {
  return make_start_folder("csh", {{".cshrc", cshrc}, {".tcshrc", cshrc}, {".login", login(path)}});
}

}  // namespace nalvo::pty
