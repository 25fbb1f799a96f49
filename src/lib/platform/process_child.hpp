// A child program that talks to us over one socket on its descriptors 3 and 4 (the DevTools pipe's
// convention), ends with us, and inherits nothing else we hold open.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace nalvo::platform {

struct ChildProcess {
  pid_t pid = -1;
  int exit_watch = -1;  // a pidfd: readable once the child has ended
};

// Starts `program` with `arguments`, with `socket` as its fds 3 and 4, standard output on /dev/null,
// standard error shared with ours, and the parent-death signal set (SIGKILL when the calling thread
// ends). Returns once the program is executing, or the reason it is not.
Result<ChildProcess> spawn_with_socket(const std::string& program, const std::vector<std::string>& arguments,
                                       int socket);

struct ChildEnd {
  bool by_signal = false;
  int code = 0;  // the exit status, or the signal's number
};

// How the child ended, reaping it; nothing while it still runs.
std::optional<ChildEnd> reap_child(pid_t pid);

}  // namespace nalvo::platform
