// Node ids from the clock and the process id, in the page's own id form.
#include "bridge/node_ids.hpp"

#include <unistd.h>

#include <algorithm>

namespace nalvo::bridge {

std::string to_base36(u128 value) {
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  if (value == 0) return "0";
  std::string text;
  while (value > 0) {
    text.push_back(digits[static_cast<int>(value % 36)]);
    value /= 36;
  }
  std::reverse(text.begin(), text.end());
  return text;
}

std::string node_id_at(std::string_view kind, std::chrono::system_clock::time_point now, std::uint32_t pid) {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  const u128 nanoseconds = since_epoch > 0 ? static_cast<u128>(since_epoch) : 0;
  const u128 milliseconds = nanoseconds / 1'000'000;
  const std::string mixed = to_base36(nanoseconds ^ (static_cast<u128>(pid) << 64));
  // The suffix reads the last four digits backwards, so the fastest-changing digit comes first.
  std::string suffix;
  for (size_t i = 0; i < 4 && i < mixed.size(); ++i) suffix.push_back(mixed[mixed.size() - 1 - i]);
  std::string id(kind);
  id += '-';
  id += to_base36(milliseconds);
  id += '-';
  id += suffix;
  return id;
}

std::string new_node_id(std::string_view kind) {
  return node_id_at(kind, std::chrono::system_clock::now(), static_cast<std::uint32_t>(getpid()));
}

}  // namespace nalvo::bridge
