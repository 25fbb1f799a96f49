// The page compiled into the executable: brotli-compressed files looked up by path.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace nalvo::app {

struct PageAsset {
  const char* key;              // "/index.html", "/assets/index-XXXX.js"
  const unsigned char* packed;  // brotli stream
  std::size_t packed_size;
  std::size_t size;  // bytes once decompressed
};

class PageAssetTable {
 public:
  PageAssetTable(const PageAsset* entries, std::size_t count);

  // The entry stored under exactly `key`, or null.
  const PageAsset* find(std::string_view key) const;
  // The entry that answers a request for `path`: the path itself, then with ".html", then
  // with "/index.html", else the entry page (null only when the table has no entry page).
  const PageAsset* resolve(std::string_view path) const;
  std::size_t size() const { return by_key_.size(); }

 private:
  std::unordered_map<std::string_view, const PageAsset*> by_key_;
};

// The file's bytes, or nothing when its brotli stream is damaged.
std::optional<std::string> unpack_asset(const PageAsset& asset);

// The content type served for a key, from its extension.
std::string_view asset_mime_type(std::string_view key);

// The page built into this executable (generated at build time).
const PageAssetTable& embedded_page_assets();

}  // namespace nalvo::app
