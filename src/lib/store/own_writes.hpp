// What the store itself last put at each path, so that a file it can no longer read back but
// wrote itself is not kept aside as someone else's text.
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace nalvo::store {

// Remembers the file `written` (its metadata once filled) as the one now at `path`.
void remember_own_write(const std::filesystem::path& path, const struct stat& written);

// Whether `found` (the metadata of what is at `path` now, links not followed) is still the
// file the store last put there: the same file, of the same size, not modified since.
bool is_own_write(const std::filesystem::path& path, const struct stat& found);

}  // namespace nalvo::store
