// Hashes of the application's own last writes, so watchers can tell them from outside edits.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace nalvo {

// SipHash-1-3 with both keys 0 over the text's bytes followed by one 0xFF byte.
std::uint64_t content_hash(std::string_view text);

class NotesState {
 public:
  // Records the hash of `content` under the path's display text, replacing any earlier one.
  void record(const std::string& path_key, std::string_view content);
  // The hash last recorded for the path, if any.
  std::optional<std::uint64_t> recorded(const std::string& path_key) const;
  // Whether `content` is exactly what the application last wrote to the path.
  bool is_own_write(const std::string& path_key, std::string_view content) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::uint64_t> hashes_;
};

}  // namespace nalvo
