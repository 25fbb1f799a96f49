// Node ids, label keys and browser addresses: the pure rules behind the verbs.
#include <gtest/gtest.h>

#include "bridge/browser_url.hpp"
#include "bridge/node_ids.hpp"
#include "bridge/text_rules.hpp"
#include "store/data_paths.hpp"

namespace nalvo::bridge {
namespace {

using namespace std::chrono;

// Digits run 0-9 then a-z, so 36 is the first two-digit value; the all-ones 128-bit value takes 25
// digits.
TEST(NodeIdTest, Base36) {
  EXPECT_EQ(to_base36(0), "0");
  EXPECT_EQ(to_base36(35), "z");
  EXPECT_EQ(to_base36(36), "10");
  EXPECT_EQ(to_base36(~u128(0)), "f5lxx1zz5pnorynqglhzmsp33");
}

TEST(NodeIdTest, SuffixIsTheMixedClockReadBackwards) {
  // 2026-01-01T00:00:00.123456789Z with process 4242 mixes to cqqoie44nmmybkl.
  const system_clock::time_point now{duration_cast<system_clock::duration>(nanoseconds(1767225600123456789LL))};
  EXPECT_EQ(node_id_at("note", now, 4242), "note-mjuohs3f-lkby");
  // A time before the epoch with process 0 gives "0" for both the clock part and the suffix.
  EXPECT_EQ(node_id_at("x", system_clock::time_point{} - seconds(5), 0), "x-0-0");
}

// Two ids one microsecond apart share all but the four-character suffix; 21 is "diagram" (7), two
// dashes, an eight-character clock part and that suffix.
TEST(NodeIdTest, OneMillisecondTwoIds) {
  const system_clock::time_point base{duration_cast<system_clock::duration>(nanoseconds(1767225600123000000LL))};
  const std::string first = node_id_at("diagram", base, 77);
  const std::string second = node_id_at("diagram", base + nanoseconds(1000), 77);
  EXPECT_EQ(first.substr(0, first.size() - 4), second.substr(0, second.size() - 4));
  EXPECT_NE(first, second);
  EXPECT_EQ(first.size(), 21u);
  EXPECT_TRUE(store::check_node_id(new_browser_id()));
}

TEST(LabelKeyTest, TrimsUnicodeSpaceAndLowerCasesFully) {
  EXPECT_EQ(label_key("  Plano \t"), "plano");
  // No-break, em and ideographic spaces are trimmed like ASCII blanks; lower-casing uses full
  // mappings, so "İ" becomes two code points.
  EXPECT_EQ(label_key("\u00a0\u2003ÇÃO\u3000"), "ção");
  EXPECT_EQ(label_key("ΣΟΦΟΣ"), "σοφος");  // final sigma
  EXPECT_EQ(label_key("İ"), "i\u0307");
  EXPECT_EQ(trim_white_space("\r\n {\"a\":1} \t"), "{\"a\":1}");
  // Only the ends are stripped, so a blank-only text becomes empty.
  EXPECT_EQ(trim_white_space("   "), "");
}

TEST(BrowserUrlTest, Normalisation) {
  const std::pair<const char*, const char*> cases[] = {
      {"localhost:8080/app", "http://localhost:8080/app"},
      {"HTTPS://LocalHost:3000", "HTTPS://LocalHost:3000"},
      {"  https://x.com  ", "https://x.com"},
      {"about:blank", "about:blank"},
      {"About:Config", "About:Config"},
      {"file:///C:/page.html", "file:///C:/page.html"},
      {"data:text/html,<b>oi</b>", "data:text/html,<b>oi</b>"},
      {"", "about:blank"},
      {" \t\n", "about:blank"},
      {"ftp://host", "http://ftp://host"},
      {"javascript:alert(1)", "http://javascript:alert(1)"},
      {"http:/x", "http://http:/x"},
      {"exemplo.com.br/ção", "http://exemplo.com.br/ção"},
  };
  for (const auto& [typed, expected] : cases) EXPECT_EQ(normalize_browser_url(typed), expected) << typed;
}

TEST(BrowserUrlTest, LabelIsTheHostAndPort) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://localhost:8080/app", "localhost:8080"},
      {"HTTPS://LocalHost:3000", "LocalHost:3000"},
      {"about:blank", "about:blank"},
      {"file:///C:/page.html", "Navegador"},
      {"https://x.com?q=1", "x.com"},
      {"https://x.com#top", "x.com"},
      {"http://user@host:1/", "user@host:1"},
      {"data:text/html,<b>oi</b>", "data:text"},
      {"http:// /x", "Navegador"},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(browser_label_from_url(url), expected) << url;
}

}  // namespace
}  // namespace nalvo::bridge
