// Workspace, profile and legacy files below the home data folder.
#include "store/workspace_files.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/display_path.hpp"
#include "common/log.hpp"
#include "store/data_paths.hpp"
#include "store/text_files.hpp"

namespace nalvo::store {
namespace fs = std::filesystem;
namespace {

// Copies a view into an owned std::string so it can be joined with + into messages; bytes below
// turns a size into decimal digits for the log lines.
std::string text(std::string_view view) { return std::string(view); }
std::string bytes(std::size_t count) { return std::to_string(count); }

}  // namespace

// An absent index.json is not an error: it gives an empty optional after an info log. A caller can
// thus tell "nothing saved yet" apart from a failed read, which becomes an error that carries the
// reader's message.
OptionalText list_workspaces() {
  auto folder = workspaces_dir();
  // A failure to resolve the folder is passed on unchanged, so the caller sees that error rather
  // than a read error.
  if (!folder) return std::move(folder).take_error();
  const fs::path index = *folder / "index.json";
  if (!path_exists(index)) {
    log_info("[list_workspaces] índice ainda não existe: " + display_path(index) + "\n");
    return std::optional<std::string>();
  }
  auto content = read_text_file(index);
  if (!content) return fail("Falha ao ler index.json: " + content.error());
  log_info("[list_workspaces] lido " + bytes(content->size()) + " bytes\n");
  // Moving the value out of the result hands over the file text without a second copy.
  return std::optional<std::string>(std::move(content).value());
}

// Writes into the same folder and file that list_workspaces reads, so the page's index text
// round-trips whole. The logged count is the size of the content passed in.
Status write_workspace_index(std::string_view content) {
  auto folder = workspaces_dir();
  if (!folder) return std::move(folder).take_error();
  if (auto written = write_text_file(*folder / "index.json", content); !written)
    return fail("Falha ao escrever index.json: " + written.error());
  log_info("[write_workspace_index] gravado " + bytes(content.size()) + " bytes\n");
  return {};
}

// The path comes from workspace_file_path, so any rejection of the id there is returned before the
// disk is touched. The prefix is built once and shared by both log lines.
OptionalText read_workspace(std::string_view workspace_id) {
  auto path = workspace_file_path(workspace_id);
  if (!path) return std::move(path).take_error();
  const std::string prefix = "[read_workspace:" + text(workspace_id) + "] ";
  if (!path_exists(*path)) {
    log_info(prefix + "arquivo não existe: " + display_path(*path) + "\n");
    return std::optional<std::string>();
  }
  auto content = read_text_file(*path);
  if (!content) return fail("Falha ao ler workspace " + text(workspace_id) + ": " + content.error());
  log_info(prefix + "lido " + bytes(content->size()) + " bytes\n");
  return std::optional<std::string>(std::move(content).value());
}

// Same folder rule as read_workspace. The write failure is wrapped with the id, so the message
// names the workspace.
Status write_workspace(std::string_view workspace_id, std::string_view content) {
  auto path = workspace_file_path(workspace_id);
  if (!path) return std::move(path).take_error();
  if (auto written = write_text_file(*path, content); !written)
    return fail("Falha ao escrever workspace " + text(workspace_id) + ": " + written.error());
  log_info("[write_workspace:" + text(workspace_id) + "] gravado " + bytes(content.size()) + " bytes\n");
  return {};
}

// A file that is already gone counts as success and logs nothing, so deleting the same workspace
// twice does not fail.
Status delete_workspace_file(std::string_view workspace_id) {
  auto path = workspace_file_path(workspace_id);
  if (!path) return std::move(path).take_error();
  if (!path_exists(*path)) return {};
  if (auto removed = remove_file(*path); !removed)
    return fail("Falha ao apagar workspace " + text(workspace_id) + ": " + removed.error());
  log_info("[delete_workspace_file:" + text(workspace_id) + "] removido\n");
  return {};
}

// The id is checked before it is joined into paths under the data root. Each folder is removed
// with everything below it, and a missing one is skipped. The first failure stops the loop, so a
// failure on notes leaves sessions in place.
Status delete_workspace_data(std::string_view workspace_id) {
  if (auto checked = check_workspace_id(workspace_id); !checked) return checked;
  auto root = data_root();
  if (!root) return std::move(root).take_error();
  for (const char* folder_name : {"memory", "notes", "sessions"}) {
    const fs::path folder = *root / folder_name / text(workspace_id);
    if (!path_exists(folder)) continue;
    std::error_code error;
    // The error_code overload turns a filesystem failure into a failure result instead of an
    // exception.
    fs::remove_all(folder, error);
    if (error) return fail("apagar " + text(folder_name) + "/" + text(workspace_id) + ": " + error.message());
    log_info("[delete_workspace_data:" + text(workspace_id) + "] " + folder_name + " removido\n");
  }
  return {};
}

// Same absent-means-empty rule as the other readers, but without a log line when the file is
// missing.
OptionalText read_legacy_workspace() {
  auto root = data_root();
  if (!root) return std::move(root).take_error();
  const fs::path legacy = *root / "workspace.json";
  if (!path_exists(legacy)) return std::optional<std::string>();
  auto content = read_text_file(legacy);
  if (!content) return fail("Falha ao ler workspace.json legado: " + content.error());
  log_info("[read_legacy_workspace] lido " + bytes(content->size()) + " bytes\n");
  return std::optional<std::string>(std::move(content).value());
}

// With no workspace.json there is nothing to archive, and the call succeeds.
Status archive_legacy_workspace() {
  auto root = data_root();
  if (!root) return std::move(root).take_error();
  const fs::path legacy = *root / "workspace.json";
  if (!path_exists(legacy)) return {};
  const fs::path archived = *root / "workspace.json.migrated";
  // Only a file is cleared out of the way (never a folder); the rename below reports what matters.
  if (path_exists(archived)) (void)remove_file(archived);
  std::error_code error;
  // The error_code overload reports a failed rename as a failure result rather than an exception.
  fs::rename(legacy, archived, error);
  if (error) return fail("Falha ao arquivar workspace.json legado: " + error.message());
  log_info("[archive_legacy_workspace] " + display_path(legacy) + " -> " + display_path(archived) + "\n");
  return {};
}

// profiles.json sits directly under the data root, not in the workspaces folder. Both log lines
// name its full path.
OptionalText read_profiles() {
  auto root = data_root();
  if (!root) return std::move(root).take_error();
  const fs::path profiles = *root / "profiles.json";
  if (!path_exists(profiles)) {
    log_info("[read_profiles] arquivo não existe ainda: " + display_path(profiles) + "\n");
    return std::optional<std::string>();
  }
  auto content = read_text_file(profiles);
  if (!content) return fail("Falha ao ler profiles.json: " + content.error());
  log_info("[read_profiles] lido " + bytes(content->size()) + " bytes de " + display_path(profiles) + "\n");
  return std::optional<std::string>(std::move(content).value());
}

// Writes the whole content to the same profiles.json that read_profiles reads.
Status write_profiles(std::string_view content) {
  auto root = data_root();
  if (!root) return std::move(root).take_error();
  const fs::path profiles = *root / "profiles.json";
  if (auto written = write_text_file(profiles, content); !written)
    return fail("Falha ao escrever profiles.json: " + written.error());
  log_info("[write_profiles] gravado " + bytes(content.size()) + " bytes em " + display_path(profiles) + "\n");
  return {};
}

}  // namespace nalvo::store
