// Writing beside the target and renaming over it, so a reader never sees half a file and a
// running companion keeps its old image while the new one takes its name.
#include "install/install_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "store/errno_text.hpp"
#include "store/new_files.hpp"
#include "store/temporary_files.hpp"

namespace nalvo::install {
namespace fs = std::filesystem;
namespace {

constexpr mode_t executable_mode = 0755;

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
  const int input = ::open(source.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (input < 0) return fail(store::errno_text(errno));
  const fs::path temporary = store::temporary_sibling(target);
  const int error = store::copy_into_new_file(input, temporary, executable_mode);
  ::close(input);
  if (error) return fail(store::errno_text(error));
  return rename_over(temporary, target);
}

}  // namespace nalvo::install
