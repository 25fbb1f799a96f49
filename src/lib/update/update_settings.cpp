// The updater's deployment settings and their checks.
#include "update/update_settings.hpp"

#include "update/update_minisign.hpp"

#ifndef NALVO_UPDATE_ENDPOINT
// If the build defines neither macro, both settings are empty and updates_enabled reports updates
// as off.
#define NALVO_UPDATE_ENDPOINT ""
#endif
#ifndef NALVO_UPDATE_PUBKEY
#define NALVO_UPDATE_PUBKEY ""
#endif

namespace nalvo::update {
namespace {

constexpr std::string_view kFeedPath = "/updater/latest.json";

// An https address whose path is the feed's fixed path.
bool is_feed_address(std::string_view endpoint) {
  constexpr std::string_view kScheme = "https://";
  if (!endpoint.starts_with(kScheme)) return false;
  std::string_view rest = endpoint.substr(kScheme.size());
  std::size_t slash = rest.find('/');
  return slash != 0 && slash != std::string_view::npos && rest.substr(slash) == kFeedPath;
}

}  // namespace

UpdateSettings built_update_settings() { return UpdateSettings{NALVO_UPDATE_ENDPOINT, NALVO_UPDATE_PUBKEY}; }

// The checks run in order: off, missing endpoint, missing key, address, key. The key is fully
// decoded here, so a malformed key fails at this check and not later at verification.
Result<bool> updates_enabled(const UpdateSettings& settings) {
  if (settings.endpoint.empty() && settings.pubkey.empty()) return false;
  if (settings.endpoint.empty()) return fail("configuração de atualização incompleta: falta NALVO_UPDATE_ENDPOINT");
  if (settings.pubkey.empty()) return fail("configuração de atualização incompleta: falta NALVO_UPDATE_PUBKEY");
  if (!is_feed_address(settings.endpoint)) {
    return fail("endereço do feed de atualização inválido (esperava https://<host>/updater/latest.json): " +
                settings.endpoint);
  }
  if (auto key = decode_public_key(settings.pubkey); !key) return std::move(key).take_error();
  return true;
}

}  // namespace nalvo::update
