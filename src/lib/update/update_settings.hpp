// Where updates come from and who signs them: deployment settings fixed when the program is built.
//
// Both come from CMake cache variables, empty by default, so no key is ever built in by accident:
//   -DNALVO_UPDATE_ENDPOINT=https://updates.example.com/updater/latest.json
//   -DNALVO_UPDATE_PUBKEY=<base64 of the minisign public-key file, 152 characters>
// With both empty the updater is off and every check answers "no update".
#pragma once

#include <string>

#include "common/result.hpp"

namespace nalvo::update {

struct UpdateSettings {
  std::string endpoint;
  std::string pubkey;
};

// The settings this program was built with.
UpdateSettings built_update_settings();

// Whether updates are on: both settings empty is off, both set and sound is on; a half-set,
// non-https or otherwise unusable setting is an error naming it.
Result<bool> updates_enabled(const UpdateSettings& settings);

}  // namespace nalvo::update
