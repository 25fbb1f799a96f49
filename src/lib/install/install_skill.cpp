// The skill file in the claude agent tool's skill folder, rewritten at every start.
#include "install/install_skill.hpp"

#include <filesystem>

#include "common/display_path.hpp"
#include "common/log.hpp"
#include "store/text_files.hpp"
#include "store/home_folder.hpp"

namespace nalvo::install {
namespace fs = std::filesystem;

// Each step stops at its first failure and returns an error that names the step, with the system's
// text after it. The log line is written only after write_text_file has reported success, so a
// path in the log is one where the write went through.
Status install_skill() {
  auto home = store::home_folder();
  if (!home) return fail("USERPROFILE/HOME não encontrado");
  fs::path folder = *home / ".claude" / "skills" / "nalvo";
  std::error_code error;
  // create_directories reports no error when the folder already exists, so the rewrite at every
  // start gets past this step. It also creates any missing parents, such as .claude and skills, in
  // one call.
  fs::create_directories(folder, error);
  if (error) return fail("criar dir da skill: " + error.message());
  fs::path file = folder / "SKILL.md";
  Status written = store::write_text_file(file, skill_markdown());
  if (!written) return fail("escrever SKILL.md: " + written.error());
  log_info("[skill] instalada em " + display_path(file) + "\n");
  return {};
}

}  // namespace nalvo::install
