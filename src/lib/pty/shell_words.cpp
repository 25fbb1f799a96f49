// Quoting for the start-up texts of the shell families.
#include "pty/shell_words.hpp"

#include <algorithm>

namespace nalvo::pty {

std::string shell_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    // Each quote closes the quoted text, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

std::string fish_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

std::string path_words(std::string_view path, std::string (*quote)(std::string_view)) {
  std::string words;
  for (std::size_t start = 0; start < path.size();) {
    // When no ':' remains, find gives npos and min clamps it to the end; "a::b" yields 'a' '' 'b',
    // while a trailing ':' or an empty path adds no word.
    std::size_t end = std::min(path.find(':', start), path.size());
    words += " " + quote(path.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace nalvo::pty
