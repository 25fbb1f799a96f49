// Splitting the DevTools pipe's byte stream at its NUL separators.
#include "devtools/pipe_frames.hpp"

namespace nalvo::devtools {

bool PipeFrames::add(std::string_view bytes, std::vector<std::string>& messages) {
  for (std::size_t end; (end = bytes.find('\0')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
    if (partial_.size() + end > limit_) return false;
    partial_.append(bytes.substr(0, end));
    messages.push_back(std::move(partial_));
    partial_.clear();
  }
  if (partial_.size() + bytes.size() > limit_) return false;
  partial_.append(bytes);
  return true;
}

}  // namespace nalvo::devtools
