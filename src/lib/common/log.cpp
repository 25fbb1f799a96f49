// Log lines are written under one lock so lines from different threads never interleave.
#include "common/log.hpp"

#include <cstdio>
#include <mutex>

namespace nalvo {
namespace {

std::mutex& log_mutex() {
  static std::mutex mutex;
  return mutex;
}

void write_line(std::FILE* stream, std::string_view line) {
  std::lock_guard lock(log_mutex());
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace

void log_info(std::string_view line) { write_line(stdout, line); }
void log_error(std::string_view line) { write_line(stderr, line); }

}  // namespace nalvo
