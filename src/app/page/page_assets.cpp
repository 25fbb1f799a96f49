// Lookup with the page's fallbacks, and brotli decompression of one entry.
#include "page/page_assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace nalvo::app {

namespace {
constexpr std::string_view entry_page = "/index.html";
}

// Entries with a null key are skipped, and for a duplicate key emplace keeps the first. The map's
// string_view keys point into the entries' own key strings, so those must outlive the table.
PageAssetTable::PageAssetTable(const PageAsset* entries, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (entries[i].key) by_key_.emplace(entries[i].key, &entries[i]);
}

const PageAsset* PageAssetTable::find(std::string_view key) const {
  auto found = by_key_.find(key);
  return found == by_key_.end() ? nullptr : found->second;
}

// For example, "about" tries "/about", "/about.html", then "/about/index.html". "docs/" tries
// "/docs/" and "/docs/.html", then drops the slash and tries "/docs/index.html". An empty path
// ends at "/index.html", and any unmatched path gets the entry page.
const PageAsset* PageAssetTable::resolve(std::string_view path) const {
  std::string key(path.empty() ? "/" : path);
  if (key.front() != '/') key.insert(key.begin(), '/');
  if (const PageAsset* asset = find(key)) return asset;
  if (const PageAsset* asset = find(key + ".html")) return asset;
  if (key.back() == '/') key.pop_back();
  if (const PageAsset* asset = find(key + "/index.html")) return asset;
  return find(entry_page);
}

// The output buffer is sized to the recorded decompressed size. A stream that fails to decode, or
// decodes to a different length, yields nothing.
std::optional<std::string> unpack_asset(const PageAsset& asset) {
  std::string bytes(asset.size, '\0');
  std::size_t written = bytes.size();
  BrotliDecoderResult result =
      BrotliDecoderDecompress(asset.packed_size, asset.packed, &written, reinterpret_cast<uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || written != asset.size) return std::nullopt;
  return bytes;
}

std::string_view asset_mime_type(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> types = {{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
  }};
  // Only a dot after the last slash counts, so "/v1.2/app" has no extension and gets octet-stream.
  // The extension keeps its dot and is matched exactly, with case, so ".PNG" also falls through.
  auto dot = key.rfind('.');
  auto slash = key.rfind('/');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string_view extension = key.substr(dot);
    for (const auto& [suffix, type] : types)
      if (suffix == extension) return type;
  }
  return "application/octet-stream";
}

}  // namespace nalvo::app
