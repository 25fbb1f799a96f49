// Reading the update feed and deciding whether it offers this build something newer.
#include "update/update_feed.hpp"

#include "common/json.hpp"
#include "update/update_version.hpp"

namespace nalvo::update {
namespace {

// Gives every feed error one shared prefix followed by the detail, so each message reads as an
// invalid feed plus what was wrong.
Error invalid_feed(const std::string& detail) { return fail("feed de atualização inválido: " + detail); }

// Reads an optional text member; absent or null is empty, any other type an error.
Result<std::string> optional_text(const Json& object, const char* name, const std::string& where) {
  auto member = object.find(name);
  if (member == object.end() || member->is_null()) return std::string();
  if (!member->is_string()) return invalid_feed(where + name + " não é texto");
  return member->get<std::string>();
}

// Unlike optional_text, null is rejected as "not text" and an empty string is rejected too. For
// example, {"version": ""} fails with "version está vazio".
Result<std::string> required_text(const Json& object, const char* name, const std::string& where) {
  auto member = object.find(name);
  if (member == object.end()) return invalid_feed("falta " + where + name);
  if (!member->is_string()) return invalid_feed(where + name + " não é texto");
  if (member->get_ref<const std::string&>().empty()) return invalid_feed(where + name + " está vazio");
  return member->get<std::string>();
}

bool is_download_url(std::string_view url) {
  return url.starts_with("https://") || url.starts_with("http://");
}

// The url is checked before the signature, so an entry missing both reports the url.
Result<FeedPackage> parse_package(const std::string& target, const Json& entry) {
  std::string where = "platforms." + target + ".";
  if (!entry.is_object()) return invalid_feed("platforms." + target + " não é objeto");
  auto url = required_text(entry, "url", where);
  if (!url) return std::move(url).take_error();
  if (!is_download_url(*url)) return invalid_feed(where + "url não é http(s): " + *url);
  auto signature = required_text(entry, "signature", where);
  if (!signature) return std::move(signature).take_error();
  return FeedPackage{std::move(*url), std::move(*signature)};
}

}  // namespace

// The key is chosen at compile time from the architecture macro, and the OS part is always
// "linux". An unmatched architecture gives "linux-unknown", which pick_update looks up like any
// other key.
std::string_view platform_target() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
  return "linux-unknown";
#endif
}

Result<UpdateFeed> parse_feed(std::string_view json_text) {
  // Exceptions are off (third argument false), so malformed JSON yields a discarded value instead
  // of throwing.
  Json document = Json::parse(json_text, nullptr, false);
  if (document.is_discarded()) return invalid_feed("não é JSON");
  if (!document.is_object()) return invalid_feed("não é um objeto JSON");
  UpdateFeed feed;
  auto version = required_text(document, "version", "");
  if (!version) return std::move(version).take_error();
  // The version is only checked here. It is stored as given, so a leading "v" stays in
  // feed.version.
  if (auto parsed = parse_version(*version); !parsed) return invalid_feed(parsed.error());
  feed.version = std::move(*version);
  auto notes = optional_text(document, "notes", "");
  if (!notes) return std::move(notes).take_error();
  feed.notes = std::move(*notes);
  auto pub_date = optional_text(document, "pub_date", "");
  if (!pub_date) return std::move(pub_date).take_error();
  feed.pub_date = std::move(*pub_date);
  auto platforms = document.find("platforms");
  if (platforms == document.end()) return invalid_feed("falta platforms");
  if (!platforms->is_object()) return invalid_feed("platforms não é objeto");
  // Every platform entry must be valid, including those for other targets, so one bad entry
  // rejects the whole feed.
  for (const auto& [target, entry] : platforms->items()) {
    auto package = parse_package(target, entry);
    if (!package) return std::move(package).take_error();
    feed.platforms.emplace(target, std::move(*package));
  }
  return feed;
}

// Newness is decided first. A feed that is not newer gives none even when it has no package for
// `target`, and only a newer feed without one is an error. Example: a feed at 0.2.0 checked
// against current 0.2.0 gives an empty optional.
Result<std::optional<OfferedUpdate>> pick_update(const UpdateFeed& feed, std::string_view current_version,
                                                 std::string_view target) {
  auto newer = is_newer_version(feed.version, current_version);
  if (!newer) return std::move(newer).take_error();
  if (!*newer) return std::optional<OfferedUpdate>();
  auto package = feed.platforms.find(target);
  if (package == feed.platforms.end()) {
    return fail("o feed de atualização não tem pacote para " + std::string(target));
  }
  return std::optional<OfferedUpdate>(OfferedUpdate{feed.version, feed.notes, feed.pub_date, package->second.url,
                                                    package->second.signature});
}

// The parse error, if any, is returned before the target is looked up.
Result<std::optional<OfferedUpdate>> pick_update(std::string_view feed_json, std::string_view current_version) {
  auto feed = parse_feed(feed_json);
  if (!feed) return std::move(feed).take_error();
  return pick_update(*feed, current_version, platform_target());
}

}  // namespace nalvo::update
