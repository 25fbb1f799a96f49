// Temporary names ".<target>.<pid>-<start>-<n>.tmp"; earlier versions wrote ".<target>.<pid>-<n>.tmp".
#include "store/temporary_files.hpp"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/process_identity.hpp"

namespace nalvo::store {
namespace fs = std::filesystem;
namespace {

// memory/WS/NODE is the deepest folder the store writes into.
constexpr int folder_levels_written = 3;

// What a temporary name records of its writer: a process id, plus a start time only when the name
// has three numeric fields.
struct TemporaryWriter {
  long pid = 0;
  std::optional<std::uint64_t> start_time;
};

// Accepts only a whole run of decimal digits that fits in 64 bits. An empty string, "12a", "-3"
// and an overflowing value all answer null.
std::optional<std::uint64_t> parse_number(std::string_view digits) {
  std::uint64_t value = 0;
  const char* end = digits.data() + digits.size();
  auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The writer a temporary name records; null for any other name.
std::optional<TemporaryWriter> parse_temporary_name(std::string_view name) {
  constexpr std::string_view ending = ".tmp";
  if (name.size() <= 1 + ending.size() || name.front() != '.' || name.substr(name.size() - ending.size()) != ending)
    return std::nullopt;
  std::string_view middle = name.substr(1, name.size() - 1 - ending.size());
  // The writer part follows the last dot, so a target whose name has dots of its own still parses.
  // For example, ".a.b.json.41-9000-3.tmp" gives the writer "41-9000-3".
  const std::size_t dot = middle.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;  // no target name
  std::string_view writer = middle.substr(dot + 1);
  std::optional<std::uint64_t> fields[3];
  int count = 0;
  // Splits on '-' into two or three numbers. A fourth field, an empty one as in "41--3", or a
  // trailing '-' fails. "41-3" gives pid 41 with no start time, and "41-9000-3" gives pid 41
  // started at 9000.
  for (std::size_t start = 0; start <= writer.size(); ++count) {
    if (count == 3) return std::nullopt;
    std::size_t end = writer.find('-', start);
    if (end == std::string_view::npos) end = writer.size();
    fields[count] = parse_number(writer.substr(start, end - start));
    if (!fields[count]) return std::nullopt;
    start = end + 1;
  }
  // Pid 0 and values above INT_MAX are not taken as process ids.
  if (count < 2 || *fields[0] == 0 || *fields[0] > INT_MAX) return std::nullopt;
  TemporaryWriter parsed{static_cast<long>(*fields[0]), std::nullopt};
  if (count == 3) parsed.start_time = fields[1];
  return parsed;
}

// Only regular files, judged without following links, can count. A file is kept while
// process_is_running answers true for its pid and start time.
bool is_abandoned_temporary(const fs::directory_entry& entry) {
  std::error_code error;
  if (entry.symlink_status(error).type() != fs::file_type::regular) return false;
  const std::optional<TemporaryWriter> writer = parse_temporary_name(entry.path().filename().native());
  return writer && !platform::process_is_running(writer->pid, writer->start_time);
}

// levels_below counts how many more folder levels may be entered; at 0, only files directly in
// folder are checked. Errors end nothing but their own part: an unlistable folder is skipped, an
// entry of unknown type is not entered, and listing stops at the first increment error.
void sweep_folder(const fs::path& folder, int levels_below, std::vector<fs::path>& removed) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    std::error_code type_error;
    if (levels_below > 0 && entry.symlink_status(type_error).type() == fs::file_type::directory) {
      sweep_folder(entry.path(), levels_below - 1, removed);
    } else if (is_abandoned_temporary(entry) && ::unlink(entry.path().c_str()) == 0) {
      removed.push_back(entry.path());
    }
  }
}

}  // namespace

// Combines the pid, the start time when the platform gives one, and a per-process counter, so two
// writes in one process get different names even for the same path. For example, pid 41, start
// 9000 and counter 3 give ".notes.md.41-9000-3.tmp" beside notes.md.
fs::path temporary_sibling(const fs::path& path) {
  static std::atomic<unsigned long> counter{0};
  std::string writer = std::to_string(::getpid());
  if (const auto start_time = platform::own_start_time()) writer += "-" + std::to_string(*start_time);
  writer += "-" + std::to_string(counter.fetch_add(1));
  return path.parent_path() / ("." + path.filename().string() + "." + writer + ".tmp");
}

// Depth 0 checks only the folder's own entries; write_text_file runs this on the target's folder
// before each save.
std::vector<fs::path> remove_abandoned_temporaries(const fs::path& folder) {
  std::vector<fs::path> removed;
  sweep_folder(folder, 0, removed);
  return removed;
}

// With folder_levels_written at 3, the sweep enters three levels of folders below root and checks
// files at each level.
std::vector<fs::path> remove_abandoned_temporaries_below(const fs::path& root) {
  std::vector<fs::path> removed;
  sweep_folder(root, folder_levels_written, removed);
  return removed;
}

}  // namespace nalvo::store
