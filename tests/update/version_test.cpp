// Version precedence decides whether an update is offered: only a strictly newer one is.
#include <gtest/gtest.h>

#include "update/update_version.hpp"

namespace nalvo::testing {
namespace {

using update::is_newer_version;

TEST(UpdateVersion, OffersOnlyAStrictlyNewerVersion) {
  struct Case {
    const char* offered;
    const char* current;
    bool newer;
  };
  const Case cases[] = {
      {"0.1.1", "0.1.1", false},
      {"0.1.0", "0.1.1", false},
      {"0.1.2", "0.1.1", true},
      {"0.2.0", "0.1.1", true},
      {"1.0.0", "0.1.1", true},
      {"0.0.9", "0.1.1", false},
      {"0.1.10", "0.1.9", true},    // numbers, not text
      {"0.10.0", "0.9.9", true},
      {"v0.2.0", "0.1.1", true},    // feeds often carry a leading v
      {"0.1.1+build.7", "0.1.1", false},  // build metadata has no precedence
      {"0.1.2-rc.1", "0.1.1", true},
      {"0.1.1-rc.1", "0.1.1", false},  // a pre-release comes before its release
      {"0.1.1", "0.1.1-rc.1", true},
      {"1.0.0-alpha.1", "1.0.0-alpha", true},
      {"1.0.0-alpha.beta", "1.0.0-alpha.1", true},  // words after numbers
      {"1.0.0-beta.11", "1.0.0-beta.2", true},      // numeric identifiers by value
      {"1.0.0-rc.1", "1.0.0-beta.11", true},
      {"1.0.0-beta", "1.0.0-rc.1", false},
      {"18446744073709551615.0.0", "1.0.0", true},
  };
  for (const Case& c : cases) {
    auto newer = is_newer_version(c.offered, c.current);
    ASSERT_TRUE(newer.ok()) << c.offered << " vs " << c.current << ": " << newer.error();
    EXPECT_EQ(*newer, c.newer) << c.offered << " vs " << c.current;
  }
}

TEST(UpdateVersion, RefusesUnreadableVersionsWithTheirText) {
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "a.b.c", "1.2.3-", "1.2.3-rc..1",
                           "1.2.3-01", "1.2.3+", "1.2.3 ", "vv1.2.3", "18446744073709551616.0.0", "-1.2.3"}) {
    auto newer = is_newer_version(text, "0.1.1");
    ASSERT_FALSE(newer.ok()) << '"' << text << '"';
    EXPECT_EQ(newer.error(), std::string("versão inválida: \"") + text + "\"");
  }
}

}  // namespace
}  // namespace nalvo::testing
