// Files the store creates: made only where nothing is yet, close-on-exec from the start (a
// terminal may fork at any moment), and filled whole. Failures answer the errno, as the system
// calls below them do, so callers can tell a taken name from anything else.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace nalvo::store {

// Opens a new file for writing, or -1 with errno set when anything is at `path` already or it
// cannot be made; the descriptor is the caller's to close.
int create_new_file(const std::filesystem::path& path);

// Writes all of `bytes`, however the system splits the write; 0, or the errno of the failure.
int write_all(int fd, std::string_view bytes);

// Copies what `source` reads to its end into a new file at `destination` with permissions
// `mode`, flushed to the disk; 0, or the errno of the failure, and then nothing stays at
// `destination`.
int copy_into_new_file(int source, const std::filesystem::path& destination, mode_t mode);

}  // namespace nalvo::store
