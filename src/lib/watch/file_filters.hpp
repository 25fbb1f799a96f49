// Which changed files each watcher looks at.
#pragma once

#include <filesystem>

namespace nalvo::watch {

// The extension is exactly "md" (case-sensitive).
bool is_markdown_file(const std::filesystem::path& path);
// The extension is exactly "html" (case-sensitive).
bool is_html_file(const std::filesystem::path& path);
// The file name is valid UTF-8 and ends with ".diagram.json".
bool is_diagram_file(const std::filesystem::path& path);

}  // namespace nalvo::watch
