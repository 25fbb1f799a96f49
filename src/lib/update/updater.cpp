// Verify first, then install: a package is never written unless its signature holds.
#include "update/updater.hpp"

#include "update/update_install.hpp"
#include "update/update_minisign.hpp"

namespace nalvo::update {

Status install_update(const UpdateSettings& settings, const OfferedUpdate& offered, std::string_view package,
                      const std::filesystem::path& executable) {
  auto enabled = updates_enabled(settings);
  if (!enabled) return std::move(enabled).take_error();
  if (!*enabled) return fail("atualizações desativadas: nenhum feed configurado");
  if (Status verified = verify_package(settings.pubkey, offered.signature, package); !verified) return verified;
  return install_executable(executable, package);
}

}  // namespace nalvo::update
