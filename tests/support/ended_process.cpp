/*
 * Forks a child that exits at once and reaps it, so the returned id names no running process.
 */
#include "support/ended_process.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace nalvo::testing {

long ended_process_id() {
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

}  // namespace nalvo::testing
