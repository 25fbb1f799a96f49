// Resolvers of the home data folder: ids are checked before anything is touched on disk.
#include "store/data_paths.hpp"

#include <string>
#include <system_error>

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

// Length first, then every byte; both messages end with the id unchanged.
Status check_id(std::string_view id, std::size_t max_bytes, bool (*allowed)(unsigned char), const char* what) {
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

// One resolver for the three document kinds, which differ only in folder, ending and message.
Result<fs::path> document_path(std::string_view workspace_id, std::string_view node_id, const char* folder_name,
                               const char* ending, const char* message) {
  if (auto checked = check_node_id(node_id); !checked) return std::move(checked).take_error();
  if (auto checked = check_workspace_id(workspace_id); !checked) return std::move(checked).take_error();
  auto root = data_root();
  if (!root) return root;
  const fs::path folder = *root / folder_name / std::string(workspace_id);
  if (auto created = ensure_folder(folder, message); !created) return std::move(created).take_error();
  return folder / (std::string(node_id) + ending);
}

}  // namespace

Status check_node_id(std::string_view node_id) { return check_id(node_id, 80, is_node_id_byte, "id de nota"); }

Status check_workspace_id(std::string_view workspace_id) {
  return check_id(workspace_id, 64, is_workspace_id_byte, "id de workspace");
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
  return document_path(workspace_id, node_id, "notes", ".md", "criar dir de notas: ");
}

Result<fs::path> html_path(std::string_view workspace_id, std::string_view node_id) {
  return document_path(workspace_id, node_id, "html", ".html", "criar dir de html: ");
}

Result<fs::path> diagram_path(std::string_view workspace_id, std::string_view node_id) {
  return document_path(workspace_id, node_id, "diagrams", ".diagram.json", "criar dir de diagramas: ");
}

Result<fs::path> memory_dir(std::string_view workspace_id, std::string_view node_id) {
  if (auto checked = check_workspace_id(workspace_id); !checked) return std::move(checked).take_error();
  if (auto checked = check_node_id(node_id); !checked) return std::move(checked).take_error();
  auto root = data_root();
  if (!root) return root;
  return *root / "memory" / std::string(workspace_id) / std::string(node_id);
}

}  // namespace nalvo::store
