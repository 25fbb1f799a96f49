// The copy a write keeps of text it is about to replace but could not read: the page saw it as
// empty or unreadable, so the first save must not be what loses another writer's bytes.
#pragma once

#include <filesystem>
#include <optional>

namespace nalvo::store {

// Keeps what is at `target` as "<target>.invalid-<ms>" when it cannot be read as text and is
// not the store's own last write there: a hard link where one can be made, else a copy of its
// bytes (a symbolic link: a link to the same place). Answers the copy, or null when none was
// needed or none could be made (the write goes on either way). A folder is left alone.
std::optional<std::filesystem::path> keep_unreadable_copy(const std::filesystem::path& target);

}  // namespace nalvo::store
