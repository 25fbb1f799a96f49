// The process's resident memory now, for tests and benchmarks that bound what a server holds.
#pragma once

#include <unistd.h>

#include <cstdio>

namespace nalvo::testing {

// In KiB, from /proc; unlike the peak of getrusage it falls again when memory is given back.
inline long resident_kib() {
  long pages = 0, resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace nalvo::testing
