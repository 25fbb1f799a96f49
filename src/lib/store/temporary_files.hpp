// The temporary files of the store's atomic writes: their names, and the removal of those
// whose writer ended before it could rename them into place.
#pragma once

#include <filesystem>
#include <vector>

namespace nalvo::store {

// A name beside `path` for the file that will replace it, naming its writer (process id and
// start time); no watcher filter takes it (leading ".", ending ".tmp").
std::filesystem::path temporary_sibling(const std::filesystem::path& path);

// Deletes the temporary files directly in `folder` whose writing process is gone (never one of a
// running process, whoever owns it); answers the paths deleted.
std::vector<std::filesystem::path> remove_abandoned_temporaries(const std::filesystem::path& folder);

// The same in the home data folder and its folders down to memory/WS/NODE, without following links.
std::vector<std::filesystem::path> remove_abandoned_temporaries_below(const std::filesystem::path& root);

}  // namespace nalvo::store
