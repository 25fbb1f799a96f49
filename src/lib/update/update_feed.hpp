// The update feed ("latest.json") and the choice of the update it offers to this build.
//
// Feed format, one JSON object:
//   {
//     "version": "0.2.0",                       semantic version, a leading "v" allowed
//     "notes": "O que mudou",                   optional text
//     "pub_date": "2025-01-31T12:00:00Z",       optional RFC 3339 text, kept as given
//     "platforms": {                            one entry per build target "<os>-<arch>"
//       "linux-x86_64": {
//         "url": "https://host/nalvo-0.2.0",    the new executable, http or https
//         "signature": "dW50cnVzdGVk..."        base64 of the minisign signature file's text
//       }
//     }
//   }
// Unknown members are ignored, so the feed can grow without breaking older builds.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace nalvo::update {

struct FeedPackage {
  std::string url;
  std::string signature;
};

struct UpdateFeed {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::map<std::string, FeedPackage, std::less<>> platforms;
};

// The update a check offers: the feed's version and this build's package.
struct OfferedUpdate {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;
};

// The feed key of the running build, e.g. "linux-x86_64".
std::string_view platform_target();

// Reads a feed; every missing or mistyped member is an error naming it.
Result<UpdateFeed> parse_feed(std::string_view json_text);

// The offered update for `target` when the feed is newer than `current_version`; none otherwise.
Result<std::optional<OfferedUpdate>> pick_update(const UpdateFeed& feed, std::string_view current_version,
                                                 std::string_view target);

// Parses the fetched feed text and picks the update for this build.
Result<std::optional<OfferedUpdate>> pick_update(std::string_view feed_json, std::string_view current_version);

}  // namespace nalvo::update
