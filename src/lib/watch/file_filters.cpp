// Which changed files each watcher looks at.
#include "watch/file_filters.hpp"

#include "watch/utf8_text.hpp"

namespace nalvo::watch {

// A name that is only a leading dot and letters (".md") has no extension.
bool is_markdown_file(const std::filesystem::path& path) { return path.filename().extension() == ".md"; }

bool is_html_file(const std::filesystem::path& path) { return path.filename().extension() == ".html"; }

bool is_diagram_file(const std::filesystem::path& path) {
  auto name = utf8_name(path.filename());
  return name && name->ends_with(".diagram.json");
}

}  // namespace nalvo::watch
