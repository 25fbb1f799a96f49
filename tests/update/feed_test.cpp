// The update feed: what a check offers this build, and the texts of malformed feeds.
#include <gtest/gtest.h>

#include "update/update_feed.hpp"

namespace nalvo::testing {
namespace {

using update::parse_feed;
using update::pick_update;

std::string feed_with_version(const std::string& version) {
  return R"({"version": ")" + version + R"(", "notes": "Correções", "pub_date": "2025-01-31T12:00:00Z",
    "platforms": {
      "linux-x86_64": {"url": "https://updates.example/nalvo-x86_64", "signature": "c2lnLXg4Ng=="},
      "linux-aarch64": {"url": "https://updates.example/nalvo-aarch64", "signature": "c2lnLWFybQ=="}
    }})";
}

TEST(UpdateFeed, OffersTheNewerPackageOfThisPlatform) {
  auto offered = pick_update(feed_with_version("0.2.0"), "0.1.1");
  ASSERT_TRUE(offered.ok()) << offered.error();
  ASSERT_TRUE(offered->has_value());
  const update::OfferedUpdate& update = **offered;
  EXPECT_EQ(update.version, "0.2.0");
  EXPECT_EQ(update.notes, "Correções");
  EXPECT_EQ(update.pub_date, "2025-01-31T12:00:00Z");
  std::string arch = std::string(update::platform_target()).substr(6);
  EXPECT_EQ(update.url, "https://updates.example/nalvo-" + arch);
  EXPECT_EQ(update::platform_target().substr(0, 6), "linux-");
}

TEST(UpdateFeed, OffersNothingWhenTheFeedIsNotNewer) {
  for (const char* version : {"0.1.1", "0.1.0", "0.1.1-rc.2"}) {
    auto offered = pick_update(feed_with_version(version), "0.1.1");
    ASSERT_TRUE(offered.ok()) << offered.error();
    EXPECT_FALSE(offered->has_value()) << version;
  }
}

TEST(UpdateFeed, NotesAndDateAreOptionalAndUnknownMembersIgnored) {
  auto feed = parse_feed(R"({"version": "1.0.0", "extra": [1], "notes": null,
    "platforms": {"linux-x86_64": {"url": "http://h/n", "signature": "s", "size": 10}}})");
  ASSERT_TRUE(feed.ok()) << feed.error();
  EXPECT_EQ(feed->notes, "");
  EXPECT_EQ(feed->pub_date, "");
  EXPECT_EQ(feed->platforms.at("linux-x86_64").url, "http://h/n");
}

TEST(UpdateFeed, ANewerVersionWithoutThisPlatformIsAnError) {
  auto feed = parse_feed(R"({"version": "0.2.0", "platforms": {"windows-x86_64": {"url": "https://h/n.exe", "signature": "s"}}})");
  ASSERT_TRUE(feed.ok()) << feed.error();
  auto offered = pick_update(*feed, "0.1.1", "linux-x86_64");
  ASSERT_FALSE(offered.ok());
  EXPECT_EQ(offered.error(), "o feed de atualização não tem pacote para linux-x86_64");
  auto older = pick_update(*feed, "0.2.0", "linux-x86_64");
  ASSERT_TRUE(older.ok()) << older.error();
  EXPECT_FALSE(older->has_value());
}

TEST(UpdateFeed, RefusesMalformedFeedsWithTheirTexts) {
  struct Case {
    const char* feed;
    const char* error;
  };
  const Case cases[] = {
      {"", "feed de atualização inválido: não é JSON"},
      {"<html>502</html>", "feed de atualização inválido: não é JSON"},
      {"[]", "feed de atualização inválido: não é um objeto JSON"},
      {R"({"platforms": {}})", "feed de atualização inválido: falta version"},
      {R"({"version": 2, "platforms": {}})", "feed de atualização inválido: version não é texto"},
      {R"({"version": "dois", "platforms": {}})", "feed de atualização inválido: versão inválida: \"dois\""},
      {R"({"version": "1.0.0", "notes": 3, "platforms": {}})", "feed de atualização inválido: notes não é texto"},
      {R"({"version": "1.0.0"})", "feed de atualização inválido: falta platforms"},
      {R"({"version": "1.0.0", "platforms": []})", "feed de atualização inválido: platforms não é objeto"},
      {R"({"version": "1.0.0", "platforms": {"linux-x86_64": "u"}})",
       "feed de atualização inválido: platforms.linux-x86_64 não é objeto"},
      {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"signature": "s"}}})",
       "feed de atualização inválido: falta platforms.linux-x86_64.url"},
      {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "file:///etc/passwd", "signature": "s"}}})",
       "feed de atualização inválido: platforms.linux-x86_64.url não é http(s): file:///etc/passwd"},
      {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "https://h/n", "signature": ""}}})",
       "feed de atualização inválido: platforms.linux-x86_64.signature está vazio"},
  };
  for (const Case& c : cases) {
    auto feed = parse_feed(c.feed);
    ASSERT_FALSE(feed.ok()) << c.feed;
    EXPECT_EQ(feed.error(), c.error) << c.feed;
  }
}

}  // namespace
}  // namespace nalvo::testing
