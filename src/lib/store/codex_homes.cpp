// The per-terminal codex homes: the user's own codex sign-in and settings linked into each.
#include "store/codex_homes.hpp"

#include <cstdlib>
#include <system_error>

#include "common/log.hpp"
#include "store/data_paths.hpp"
#include "store/home_folder.hpp"

namespace nalvo::store {
namespace fs = std::filesystem;
namespace {

struct CodexEntry {
  const char* name;
  bool when_missing;  // linked even before the user's codex made it, so its first write lands there
};

// The settings (config.toml), the sign-in (auth.json and the lock its refreshes take), the
// command approvals kept as rules and the custom prompts. AGENTS.md stays the terminal's own.
constexpr CodexEntry shared_entries[] = {
    {"config.toml", true}, {"auth.json", true}, {"auth.lock", false}, {"rules", false}, {"prompts", false},
};

bool exists_or_dangles(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// Makes `link` a symbolic link to `target`; a link already there is replaced, anything else kept.
std::optional<std::string> link_entry(const fs::path& target, const fs::path& link) {
  std::error_code error;
  fs::file_status status = fs::symlink_status(link, error);
  if (status.type() == fs::file_type::symlink) {
    if (fs::read_symlink(link, error) == target) return std::nullopt;
    fs::remove(link, error);
  } else if (status.type() != fs::file_type::not_found) {
    return std::nullopt;
  }
  fs::create_symlink(target, link, error);
  if (error) return link.filename().string() + ": " + error.message();
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> user_codex_home() {
  if (const char* own = std::getenv("CODEX_HOME"); own && *own) return fs::path(own);
  if (auto home = home_folder()) return *home / ".codex";
  return std::nullopt;
}

std::vector<std::string> link_codex_files(const fs::path& user_home, const fs::path& terminal_home) {
  std::vector<std::string> failures;
  std::error_code error;
  if (!fs::is_directory(user_home, error) || fs::equivalent(user_home, terminal_home, error)) return failures;
  for (const CodexEntry& entry : shared_entries) {
    fs::path target = user_home / entry.name;
    if (!entry.when_missing && !exists_or_dangles(target)) continue;
    if (auto failure = link_entry(target, terminal_home / entry.name)) failures.push_back(std::move(*failure));
  }
  return failures;
}

void link_user_codex_files(std::string_view id) {
  auto home = home_folder();
  auto user_home = user_codex_home();
  if (!home || !user_home || !check_node_id(id)) return;
  fs::path terminal_home = *home / ".nalvo" / "codex-homes" / std::string(id);
  std::error_code error;
  if (!fs::is_directory(terminal_home, error)) return;
  for (const std::string& failure : link_codex_files(*user_home, terminal_home))
    log_error("[codex_home:" + std::string(id) + "] falha ao ligar " + failure + "\n");
}

}  // namespace nalvo::store
