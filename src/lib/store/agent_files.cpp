// Agent definitions: name lookup, harness import reading, and checked persona file writes.
#include "store/agent_files.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/display_path.hpp"
#include "common/log.hpp"
#include "store/data_paths.hpp"
#include "store/home_folder.hpp"
#include "store/text_files.hpp"
#include "store/text_trim.hpp"

namespace nalvo::store {
namespace fs = std::filesystem;
namespace {

// Only the first 30 lines are searched; a "name:" line further down is not seen and the file's
// stem is used instead.
constexpr int name_search_lines = 30;
// Counted in bytes, and checked before the path is walked or anything is created.
constexpr std::size_t max_rel_path_bytes = 200;

fs::path agents_folder_of(const fs::path& folder) { return folder / ".claude" / "agents"; }

bool is_agent_definition(const fs::path& path) { return path.extension() == ".md"; }

// The error_code overload makes a missing or unreadable path read as false instead of throwing.
bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// Strips every leading and trailing `quote`.
std::string_view strip_quotes(std::string_view text, char quote) {
  while (!text.empty() && text.front() == quote) text.remove_prefix(1);
  while (!text.empty() && text.back() == quote) text.remove_suffix(1);
  return text;
}

// The value of the first "name:" line within the first lines; empty when there is none.
std::string find_name_line(std::string_view content) {
  std::size_t start = 0;
  // `start <= size` lets a last line without a newline be read; the break at npos ends the loop
  // after it.
  for (int line_number = 1; line_number <= name_search_lines && start <= content.size(); ++line_number) {
    std::size_t end = content.find('\n', start);
    std::string_view line = content.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view trimmed = trim_white_space(line);
    // The key must open the trimmed line, lowercase with no space before the colon: "Name:" or
    // "name :" do not match.
    if (trimmed.substr(0, 5) == "name:") {
      std::string_view value = trim_white_space(trimmed.substr(5));
      // Double quotes are stripped, then single ones, then white space: `name: "reviewer"` gives
      // reviewer. The first such line decides even when its value is empty, which callers take as
      // no name.
      value = strip_quotes(strip_quotes(value, '"'), '\'');
      return std::string(trim_white_space(value));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {};
}

// Rust-style quoted text: double quotes, backslashes and control characters escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          const char* digits = "0123456789abcdef";
          out += "\\u{";
          if (byte >= 0x10) out += digits[byte >> 4];
          out += digits[byte & 0xF];
          out += "}";
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Only ASCII letters, digits, '-', '_' and '.' are allowed in a part, so no colon, space or other
// separator can enter a path part.
bool is_rel_path_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

// Walks the parts of `rel_path` from `root`; every part is checked before anything is created,
// so the result always lies below the home data folder.
Result<fs::path> resolve_rel_path(const fs::path& root, std::string_view rel_path) {
  fs::path path = root;
  std::size_t start = 0;
  // Both slash and backslash separate parts, and the loop runs until `start` passes the end so the
  // last part is read. Empty parts and "." are skipped: "a//b/./c.md" becomes root/a/b/c.md. Only
  // the exact part ".." is refused; "..." passes the byte check.
  while (start <= rel_path.size()) {
    std::size_t end = rel_path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = rel_path.size();
    std::string_view part = rel_path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return fail("rel_path nao pode conter '..'");
    if (!std::all_of(part.begin(), part.end(), is_rel_path_byte))
      return fail("rel_path com componente invalido: " + quoted(part));
    path /= std::string(part);
  }
  return path;
}

}  // namespace

void to_json(Json& json, const HarnessAgentFile& file) {
  json = Json::object();
  json["filename"] = file.filename;
  json["content"] = file.content;
}

void scan_agent_names(const fs::path& folder, std::vector<std::string>& names) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  // A folder that cannot be opened adds nothing; an error mid-iteration ends the scan, keeping the
  // names found so far.
  if (error) return;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return;
    const fs::path& path = entries->path();
    if (!is_agent_definition(path)) continue;
    if (auto content = read_text_file(path)) {
      std::string name = find_name_line(*content);
      if (!name.empty()) {
        names.push_back(std::move(name));
        continue;
      }
    }
    // A file with no name line, or one that cannot be read, gives its stem instead ("reviewer.md"
    // gives reviewer), when that stem is valid UTF-8.
    std::string stem = path.stem().string();
    if (is_valid_utf8(stem)) names.push_back(std::move(stem));
  }
}

std::vector<std::string> list_agent_names(const std::optional<std::string>& cwd) {
  std::vector<std::string> names;
  if (auto home = home_folder()) scan_agent_names(agents_folder_of(*home), names);
  if (cwd) {
    // A cwd of only white space scans nothing.
    std::string_view project = trim_white_space(*cwd);
    if (!project.empty()) scan_agent_names(agents_folder_of(fs::path(std::string(project))), names);
  }
  // Sorting before unique makes a name defined both in the home and the project folder appear
  // once, in byte order.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

Result<std::vector<HarnessAgentFile>> read_harness_agents(std::string_view dir) {
  const std::string trimmed(trim_white_space(dir));
  const fs::path folder(trimmed);
  if (!is_folder(folder)) return fail("Pasta nao encontrada: " + trimmed);
  fs::path agents = agents_folder_of(folder);
  // Either a project folder holding .claude/agents, or an agents folder given directly, is
  // accepted.
  if (!is_folder(agents)) {
    // A trailing separator leaves an empty last name; the folder's own name is the one before it.
    fs::path own_name = folder.has_filename() ? folder.filename() : folder.parent_path().filename();
    // So "/work/agents" and "/work/agents/" are read as they are, while "/work/other" without
    // .claude/agents fails.
    if (own_name != "agents") return fail("Nao encontrei .claude/agents/ em " + trimmed);
    agents = folder;
  }
  std::error_code error;
  fs::directory_iterator entries(agents, error);
  // Failing to open the folder fails the call; an error during the walk instead ends it with the
  // files read so far.
  if (error) return fail("ler " + display_path(agents) + ": " + error.message());
  std::vector<HarnessAgentFile> files;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    std::error_code type_error;
    // An entry whose type cannot be read counts as not a regular file and is skipped.
    if (!entries->is_regular_file(type_error) || !is_agent_definition(entries->path())) continue;
    std::string filename = entries->path().filename().string();
    if (!is_valid_utf8(filename)) continue;
    auto content = read_text_file(entries->path());
    if (!content) {
      log_error("[read_harness_agents] pulando " + filename + ": " + content.error() + "\n");
      continue;
    }
    files.push_back({std::move(filename), std::move(content).value()});
  }
  // Sorted by filename, so the result does not depend on the order the directory lists its
  // entries.
  std::sort(files.begin(), files.end(),
            [](const HarnessAgentFile& a, const HarnessAgentFile& b) { return a.filename < b.filename; });
  log_info("[read_harness_agents] " + std::to_string(files.size()) + " agente(s) em " + display_path(agents) + "\n");
  return files;
}

Status write_agent_file(std::string_view rel_path, std::string_view content) {
  // Refused before the data root is looked up: an empty path, or one over 200 bytes.
  if (rel_path.empty() || rel_path.size() > max_rel_path_bytes)
    return fail("rel_path invalido (tamanho): " + quoted(rel_path));
  auto root = data_root();
  if (!root) return std::move(root).take_error();
  auto path = resolve_rel_path(*root, rel_path);
  if (!path) return std::move(path).take_error();
  std::error_code error;
  // Parent folders are created first: "agents/x.md" creates root/agents, then the file is written
  // there.
  fs::create_directories(path->parent_path(), error);
  if (error) return fail("criar dir do agent file: " + error.message());
  if (auto written = write_text_file(*path, content); !written)
    return fail("escrever agent file " + display_path(*path) + ": " + written.error());
  log_info("[write_agent_file] gravado " + std::to_string(content.size()) + " bytes em " + display_path(*path) + "\n");
  return {};
}

}  // namespace nalvo::store
