// Splitting the DevTools pipe's byte stream at its NUL separators.
#include "browser/devtools_frames.hpp"

namespace nalvo::app {

std::vector<std::string> DevToolsFrames::add(std::string_view bytes) {
  std::vector<std::string> messages;
  for (std::size_t end; (end = bytes.find('\0')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
    partial_.append(bytes.substr(0, end));
    messages.push_back(std::move(partial_));
    partial_.clear();
  }
  partial_.append(bytes);
  return messages;
}

}  // namespace nalvo::app
