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

// Length of the UTF-8 sequence starting with `lead`, or 0 when it cannot start one.
int sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

bool path_exists(const fs::path& path) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

bool is_valid_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t index = 0;
  while (index < text.size()) {
    const unsigned char lead = bytes[index];
    const int length = sequence_length(lead);
    if (length == 0 || index + length > text.size()) return false;
    for (int i = 1; i < length; ++i)
      if ((bytes[index + i] & 0xC0) != 0x80) return false;
    if (length >= 3) {
      const unsigned char second = bytes[index + 1];
      if (lead == 0xE0 && second < 0xA0) return false;  // overlong
      if (lead == 0xED && second > 0x9F) return false;  // surrogate
      if (lead == 0xF0 && second < 0x90) return false;  // overlong
      if (lead == 0xF4 && second > 0x8F) return false;  // above U+10FFFF
    }
    index += length;
  }
  return true;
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
