// Resolvers of the home data folder: ids are checked before anything is touched on disk.
#include "store/data_paths.hpp"

#include <string>
#include <system_error>

#include "common/display_path.hpp"
#include "store/home_folder.hpp"
#include "store/text_files.hpp"

namespace nalvo::store {
namespace fs = std::filesystem;
namespace {

bool is_ascii_letter_or_digit(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

bool is_node_id_byte(unsigned char byte) { return is_ascii_letter_or_digit(byte) || byte == '-' || byte == '_'; }

bool is_workspace_id_byte(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-';
}

// Length first, then every byte; both messages end with the id unchanged. A template, so the
// byte rule is inlined: listing a thousand documents checks a thousand ids.
template <bool (*allowed)(unsigned char)>
Status check_id(std::string_view id, std::size_t max_bytes, const char* what) {
  if (id.empty() || id.size() > max_bytes) return fail(std::string(what) + " inválido (tamanho): " + std::string(id));
  for (char byte : id)
    if (!allowed(static_cast<unsigned char>(byte)))
      return fail(std::string(what) + " inválido (caracteres): " + std::string(id));
  return {};
}

// Creates `folder` with its parents unless something is already there.
Status ensure_folder(const fs::path& folder, const char* message) {
  if (path_exists(folder)) return {};
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(message + error.message());
  return {};
}

// Where each kind lives below the data root, its file ending, and the message when its
// workspace folder cannot be made; indexed by DocumentKind.
struct DocumentLayout {
  const char* folder_name;
  const char* ending;
  const char* message;
};
constexpr DocumentLayout kLayouts[] = {
    {"notes", ".md", "criar dir de notas: "},
    {"html", ".html", "criar dir de html: "},
    {"diagrams", ".diagram.json", "criar dir de diagramas: "},
};

const DocumentLayout& layout_of(DocumentKind kind) { return kLayouts[static_cast<int>(kind)]; }

// The kind's folder of a checked workspace below `root`, created when missing.
Result<fs::path> document_folder(const fs::path& root, DocumentKind kind, std::string_view workspace_id) {
  const DocumentLayout& layout = layout_of(kind);
  fs::path folder = root / layout.folder_name / std::string(workspace_id);
  if (auto created = ensure_folder(folder, layout.message); !created) return std::move(created).take_error();
  return folder;
}

// One resolver for the three document kinds: both ids are checked before the disk is touched.
Result<fs::path> document_path(std::string_view workspace_id, std::string_view node_id, DocumentKind kind) {
  if (auto checked = check_node_id(node_id); !checked) return std::move(checked).take_error();
  if (auto checked = check_workspace_id(workspace_id); !checked) return std::move(checked).take_error();
  auto root = data_root();
  if (!root) return root;
  auto folder = document_folder(*root, kind, workspace_id);
  if (!folder) return folder;
  return *folder / (std::string(node_id) + layout_of(kind).ending);
}

}  // namespace

Status check_node_id(std::string_view node_id) { return check_id<is_node_id_byte>(node_id, 80, "id de nota"); }

Status check_workspace_id(std::string_view workspace_id) {
  return check_id<is_workspace_id_byte>(workspace_id, 64, "id de workspace");
}

Result<fs::path> data_root() {
  auto home = home_folder();
  if (!home) return fail("Variável de ambiente USERPROFILE/HOME não encontrada");
  fs::path root = *home / ".nalvo";
  // Anything already there, even a file, counts as present; the next step below it reports the fault.
  if (auto created = ensure_folder(root, "Falha ao criar diretório .nalvo: "); !created)
    return std::move(created).take_error();
  return root;
}

Result<fs::path> workspaces_dir() {
  auto root = data_root();
  if (!root) return root;
  fs::path folder = *root / "workspaces";
  if (auto created = ensure_folder(folder, "Falha ao criar diretório workspaces: "); !created)
    return std::move(created).take_error();
  return folder;
}

Result<fs::path> workspace_file_path(std::string_view workspace_id) {
  if (auto checked = check_workspace_id(workspace_id); !checked) return std::move(checked).take_error();
  auto folder = workspaces_dir();
  if (!folder) return folder;
  return *folder / (std::string(workspace_id) + ".json");
}

Result<fs::path> note_path(std::string_view workspace_id, std::string_view node_id) {
  return document_path(workspace_id, node_id, DocumentKind::note);
}

Result<fs::path> html_path(std::string_view workspace_id, std::string_view node_id) {
  return document_path(workspace_id, node_id, DocumentKind::html);
}

Result<fs::path> diagram_path(std::string_view workspace_id, std::string_view node_id) {
  return document_path(workspace_id, node_id, DocumentKind::diagram);
}

bool WorkspaceDocuments::append_display_path(std::string& out, DocumentKind kind, std::string_view node_id) {
  if (!check_node_id(node_id)) return false;
  const std::optional<std::string>& folder = folder_text(kind);
  if (!folder) return false;
  // The node id is a plain file name, so joining by hand gives the text display_path would.
  out.append(*folder).append(node_id).append(file_ending(kind));
  return true;
}

std::string_view WorkspaceDocuments::file_ending(DocumentKind kind) { return layout_of(kind).ending; }

const std::optional<std::string>& WorkspaceDocuments::folder_text(DocumentKind kind) {
  const int index = static_cast<int>(kind);
  if (folders_sought_[index]) return folders_[index];
  folders_sought_[index] = true;
  if (!check_workspace_id(workspace_id_)) return folders_[index];
  if (!root_sought_) {
    root_sought_ = true;
    if (auto root = data_root()) root_ = std::move(*root);
  }
  if (!root_) return folders_[index];
  if (auto folder = document_folder(*root_, kind, workspace_id_))
    folders_[index] = display_path(*folder) + fs::path::preferred_separator;
  return folders_[index];
}

Result<fs::path> memory_dir(std::string_view workspace_id, std::string_view node_id) {
  if (auto checked = check_workspace_id(workspace_id); !checked) return std::move(checked).take_error();
  if (auto checked = check_node_id(node_id); !checked) return std::move(checked).take_error();
  auto root = data_root();
  if (!root) return root;
  return *root / "memory" / std::string(workspace_id) / std::string(node_id);
}

}  // namespace nalvo::store
