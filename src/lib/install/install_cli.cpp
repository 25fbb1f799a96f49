// The companion program beside the desktop program, copied to bin/nalvo at every start.
#include "install/install_cli.hpp"

#include "common/display_path.hpp"
#include "common/log.hpp"
#include "install/install_files.hpp"
#include "store/data_paths.hpp"

namespace nalvo::install {
namespace fs = std::filesystem;

Result<fs::path> install_cli() {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return fail("current_exe: " + error.message());
  fs::path folder = executable.parent_path();
  if (folder.empty()) return fail("sem diretório do executável");
  return install_cli_from(folder);
}

Result<fs::path> install_cli_from(const fs::path& source_dir) {
  // The source is checked before the data folder is resolved, so a missing one creates nothing.
  fs::path source = source_dir / "nalvo-cli";
  std::error_code error;
  if (!fs::exists(source, error)) {
    return fail("nalvo-cli não encontrado em " + display_path(source) +
                " (compile-o com `cmake --build <pasta de build> --target nalvo-cli`)");
  }
  auto root = store::data_root();
  if (!root) return std::move(root).take_error();
  fs::path bin = *root / "bin";
  if (!fs::exists(bin, error)) {
    fs::create_directories(bin, error);
    if (error) return fail("criar bin dir: " + error.message());
  }
  fs::path target = bin / "nalvo";
  Status copied = replace_with_executable_copy(source, target);
  if (copied) {
    log_info("[bridge] CLI copiado pra " + display_path(target) + "\n");
  } else if (fs::exists(target, error)) {
    // An older companion still serves the terminals.
    log_error("[bridge] cópia falhou (" + copied.error() + "), usando nalvo existente\n");
  } else {
    return fail("copiar CLI: " + copied.error());
  }
  return bin;
}

}  // namespace nalvo::install
