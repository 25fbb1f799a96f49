// Splitting the DevTools pipe's byte stream at its NUL separators, skipping what grows past the limit.
#include "devtools/pipe_frames.hpp"

#include <cctype>

namespace nalvo::devtools {

namespace {

// Bytes kept of a message past the limit: the browser writes a reply's id first.
constexpr std::size_t kept_start = 64;

// The id of `{"id":123,...`, blanks allowed around the tokens.
std::optional<std::string> leading_id(std::string_view start) {
  auto blanks = [&] {
    while (!start.empty() && std::isspace(static_cast<unsigned char>(start.front()))) start.remove_prefix(1);
  };
  auto take = [&](std::string_view token) {
    blanks();
    if (start.substr(0, token.size()) != token) return false;
    start.remove_prefix(token.size());
    return true;
  };
  if (!take("{") || !take("\"id\"") || !take(":")) return std::nullopt;
  blanks();
  std::size_t digits = 0;
  while (digits < start.size() && std::isdigit(static_cast<unsigned char>(start[digits]))) ++digits;
  if (digits == 0 || digits == start.size() || (start[digits] != ',' && start[digits] != '}' && !std::isspace(static_cast<unsigned char>(start[digits]))))
    return std::nullopt;
  return std::string(start.substr(0, digits));
}

}  // namespace

void PipeFrames::add(std::string_view bytes, std::vector<std::string>& messages, std::vector<DroppedFrame>& dropped) {
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\0');
    std::string_view piece = bytes.substr(0, end);
    if (!skipping_ && partial_.size() + piece.size() > limit_) {
      // Only the start stays; the rest of this message is read and forgotten.
      partial_.append(piece.substr(0, kept_start > partial_.size() ? kept_start - partial_.size() : 0));
      partial_.resize(std::min(partial_.size(), kept_start));
      partial_.shrink_to_fit();
      skipping_ = true;
    } else if (!skipping_) {
      partial_.append(piece);
    }
    if (end == std::string_view::npos) return;
    if (skipping_) dropped.push_back({leading_id(partial_)});
    else messages.push_back(std::move(partial_));
    partial_ = std::string();
    skipping_ = false;
    bytes.remove_prefix(end + 1);
  }
}

}  // namespace nalvo::devtools
