// The updater's two steps around the shell's network calls.
//
// check:   updates_enabled(built_update_settings()) false -> no update; else fetch the endpoint and
//          pick_update(feed text, application version) -> none, or the update to offer.
// install: download the offered url, then install_update(settings, offered, bytes, executable).
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.hpp"
#include "update/update_feed.hpp"
#include "update/update_settings.hpp"

namespace nalvo::update {

// Verifies the downloaded package against the configured key, then replaces the executable with it.
// Nothing on disk changes unless the signature holds.
Status install_update(const UpdateSettings& settings, const OfferedUpdate& offered, std::string_view package,
                      const std::filesystem::path& executable);

}  // namespace nalvo::update
