// The embedded page table: lookup with its fallbacks, decompression, content types.
#include "page/page_assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nalvo::app {
namespace {

// A table built in the test the same way the generator builds the real one.
class AssetTableTest : public ::testing::Test {
 protected:
  // entries_ is built only after every add, because adding to files_ may reallocate it and move
  // the keys and buffers that the raw pointers in entries_ point into.
  AssetTableTest() {
    add("/index.html", "<html>entry</html>");
    add("/assets/app-123.js", "console.log(1)");
    add("/docs.html", "<html>docs</html>");
    add("/guide/index.html", "<html>guide</html>");
    for (auto& file : files_) entries_.push_back({file.key.c_str(), file.packed.data(), file.packed.size(), file.size});
  }

  void add(const std::string& key, const std::string& text) {
    // The buffer is the encoder's worst case plus slack. size goes in as the capacity and comes
    // out as the bytes written, which resize then keeps.
    std::vector<unsigned char> packed(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    size_t size = packed.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const uint8_t*>(text.data()), &size, packed.data());
    packed.resize(size);
    // The uncompressed length is stored with the file and becomes the last field of its PageAsset.
    files_.push_back({key, std::move(packed), text.size()});
  }

  std::string served(const std::string& path) {
    PageAssetTable table(entries_.data(), entries_.size());
    const PageAsset* asset = table.resolve(path);
    if (!asset) return "<none>";
    return unpack_asset(*asset).value_or("<damaged>");
  }

  struct File {
    std::string key;
    std::vector<unsigned char> packed;
    size_t size;
  };
  std::vector<File> files_;
  std::vector<PageAsset> entries_;
};

TEST_F(AssetTableTest, ResolvesPathsWithTheFallbacksInOrder) {
  struct Case {
    const char* path;
    const char* body;
  };
  const Case cases[] = {
      {"/index.html", "<html>entry</html>"},
      {"/assets/app-123.js", "console.log(1)"},
      {"/docs", "<html>docs</html>"},             // ".html" appended
      {"/guide", "<html>guide</html>"},           // "/index.html" appended
      {"/guide/", "<html>guide</html>"},          // trailing slash, then "index.html"
      {"/", "<html>entry</html>"},                // the root is the entry page
      {"", "<html>entry</html>"},
      {"/no/such/page", "<html>entry</html>"},    // anything else: the entry page
      {"/assets/gone.js", "<html>entry</html>"},
      {"/../../etc/passwd", "<html>entry</html>"},  // never the file system
  };
  // "/docs" tries the path as given, then with ".html" appended. "/guide" gets "/index.html" and
  // "/guide/" gets "index.html". Anything unmatched, including "..", falls back to the entry page
  // and is never read from the file system.
  for (const Case& c : cases) EXPECT_EQ(served(c.path), c.body) << c.path;
}

TEST_F(AssetTableTest, ATableWithoutEntryPageAnswersNothingForUnknownPaths) {
  // This removes "/index.html", the first entry added. Its bytes stay in files_, but the table no
  // longer sees them.
  entries_.erase(entries_.begin());
  // With no entry page there is nothing to fall back to, so an unknown path yields null, while
  // "/docs" still resolves through the ".html" step.
  EXPECT_EQ(served("/missing"), "<none>");
  EXPECT_EQ(served("/docs"), "<html>docs</html>");
}

TEST_F(AssetTableTest, ADamagedStreamIsReportedNotServed) {
  // Every byte of app-123.js's compressed stream becomes 0xff, and the test expects unpack_asset
  // to fail rather than return garbled text.
  files_[1].packed.assign(files_[1].packed.size(), 0xff);
  EXPECT_EQ(served("/assets/app-123.js"), "<damaged>");
}

// The type comes from the extension of the last path segment only. A name with no extension, or an
// unknown one, gets application/octet-stream.
TEST(AssetMimeType, FollowsTheExtension) {
  struct Case {
    const char* key;
    const char* type;
  };
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-DrZ5YVys.js", "text/javascript"},
      {"/assets/index-D2YOjFof.css", "text/css"},
      {"/assets/material-symbols-outlined-DachT0Wf.woff2", "font/woff2"},
      {"/assets/nalvo-logo-CmOZJ8gr.png", "image/png"},
      {"/vite.svg", "image/svg+xml"},
      {"/assets.v1/LICENSE", "application/octet-stream"},  // a dot in a folder is no extension
      {"/README", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(asset_mime_type(c.key), c.type) << c.key;
}

// This checks the table compiled into the program, not a test one: it must contain "/index.html",
// and that entry must unpack to HTML.
TEST(EmbeddedPage, HoldsAnEntryPage) {
  const PageAsset* entry = embedded_page_assets().find("/index.html");
  ASSERT_NE(entry, nullptr);
  auto html = unpack_asset(*entry);
  ASSERT_TRUE(html);
  EXPECT_NE(html->find("<html"), std::string::npos);
}

}  // namespace
}  // namespace nalvo::app
