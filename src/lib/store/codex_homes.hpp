// The per-terminal codex homes: the user's own codex sign-in and settings linked into each.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nalvo::store {

// The folder the user's own codex uses: $CODEX_HOME, else ~/.codex; none when neither can be named.
std::optional<std::filesystem::path> user_codex_home();

// Links the user's codex files into `terminal_home` (symbolic links, so a sign-in or token
// refresh made through one holds for all); answers a failure text per entry that could not be linked.
std::vector<std::string> link_codex_files(const std::filesystem::path& user_home,
                                          const std::filesystem::path& terminal_home);

// Links the user's codex files into the codex home of terminal `id`, when that home exists;
// failures are logged.
void link_user_codex_files(std::string_view id);

}  // namespace nalvo::store
