// Names and whole files as UTF-8 text, for the watcher handlers.
#include "watch/utf8_text.hpp"

#include "store/text_files.hpp"

namespace nalvo::watch {

std::optional<std::string> utf8_name(const std::filesystem::path& name) {
  if (name.empty() || !is_valid_utf8(name.native())) return std::nullopt;
  return name.native();
}

std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
  // The store's read refuses pipes and devices, so a pipe named like a note never blocks this thread.
  auto text = store::read_text_file(path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace nalvo::watch
