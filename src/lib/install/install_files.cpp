// Writing beside the target and renaming over it, so a reader never sees half a file and a
// running companion keeps its old image while the new one takes its name.
#include "install/install_files.hpp"

#include "store/temporary_files.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace nalvo::install {
namespace fs = std::filesystem;
namespace {

// Moves `temporary` over `target`, removing the temporary file when that fails.
Status rename_over(const fs::path& temporary, const fs::path& target) {
  std::error_code error;
  fs::rename(temporary, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return fail(error.message());
  }
  return {};
}

}  // namespace

Status replace_with_executable_copy(const fs::path& source, const fs::path& target) {
  fs::path temporary = store::temporary_sibling(target);
  std::error_code error;
  fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error);
  if (!error) {
    fs::permissions(temporary, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace, error);
  }
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return fail(error.message());
  }
  return rename_over(temporary, target);
}

}  // namespace nalvo::install
