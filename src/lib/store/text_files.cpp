// Text file reading and atomic replacement.
#include "store/text_files.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace nalvo::store {
namespace fs = std::filesystem;
namespace {

std::string errno_text(int number) { return std::error_code(number, std::generic_category()).message(); }

// The errno of a call that just failed, never 0 (some stdio paths fail without setting it).
int last_error() { return errno != 0 ? errno : EIO; }

// Writes all of `content` to a new file at `path`, flushed to the disk before it is closed.
Status write_new_file(const fs::path& path, std::string_view content) {
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (!file) return fail(errno_text(errno));
  int error = 0;
  errno = 0;
  if (!content.empty() && std::fwrite(content.data(), 1, content.size(), file) != content.size()) error = last_error();
  if (!error && std::fflush(file) != 0) error = last_error();
  if (!error && ::fsync(::fileno(file)) != 0) error = last_error();
  if (std::fclose(file) != 0 && !error) error = last_error();
  if (error) return fail(errno_text(error));
  return {};
}

// Gives the replacement the permissions of the file it replaces, so a user's mode survives a save.
void keep_permissions(const fs::path& target, const fs::path& replacement) {
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  if (error || !fs::is_regular_file(status)) return;
  fs::permissions(replacement, status.permissions(), fs::perm_options::replace, error);
}

}  // namespace

bool path_exists(const fs::path& path) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

Result<std::string> read_text_file(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return fail(errno_text(errno));
  std::string text;
  char buffer[65536];
  std::size_t count;
  errno = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  const int error = std::ferror(file) ? last_error() : 0;
  std::fclose(file);
  if (error) return fail(errno_text(error));
  if (!is_valid_utf8(text)) return fail("stream did not contain valid UTF-8");
  return text;
}

fs::path temporary_sibling(const fs::path& path) {
  static std::atomic<unsigned long> counter{0};
  const std::string unique = std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  return path.parent_path() / ("." + path.filename().string() + "." + unique + ".tmp");
}

Status write_text_file(const fs::path& path, std::string_view content) {
  const fs::path temporary = temporary_sibling(path);
  if (auto written = write_new_file(temporary, content); !written) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return written;
  }
  keep_permissions(path, temporary);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return fail(errno_text(error));
  }
  return {};
}

Status remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) return fail(errno_text(errno));
  return {};
}

}  // namespace nalvo::store
