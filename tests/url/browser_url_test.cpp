// The overlay's URL parser: the URL standard's answers, above all where QUrl answers otherwise.
#include "url/browser_url.hpp"

#include <gtest/gtest.h>

namespace nalvo::url {
namespace {

struct UrlCase {
  const char* input;
  const char* href;   // the serialisation, or nullptr when parsing fails
  const char* error;  // the parser's reason when it fails
};

void expect_parses_as(const UrlCase& each) {
  Result<std::string> parsed = parse_absolute_url(each.input);
  if (each.href) {
    ASSERT_TRUE(parsed) << each.input << ": " << parsed.error();
    EXPECT_EQ(parsed.value(), each.href) << each.input;
  } else {
    ASSERT_FALSE(parsed) << each.input << " gave " << parsed.value();
    EXPECT_EQ(parsed.error(), each.error) << each.input;
  }
}

// Each of these QUrl refused, accepted, or read differently.
TEST(BrowserUrl, FollowsTheUrlStandardWhereQUrlDisagrees) {
  const UrlCase cases[] = {
      {"http://localhost:8080\\path", "http://localhost:8080/path", nullptr},
      {"http://exam\tple.com/a\nb\r/c", "http://example.com/ab/c", nullptr},
      {"http:\\\\example.com\\a\\b", "http://example.com/a/b", nullptr},
      {"http:example.com/x", "http://example.com/x", nullptr},
      {"http://300.1.1.1/", nullptr, "invalid IPv4 address"},
      {"http://1.2.3.4.5/", nullptr, "invalid IPv4 address"},
      {"http://1.2.3.09/", nullptr, "invalid IPv4 address"},
      {"http://4294967296/", nullptr, "invalid IPv4 address"},
      {"http://example.com:80/", "http://example.com/", nullptr},
      {"https://example.com:00443/x", "https://example.com/x", nullptr},
      {"http://[::ffff:1.2.3.4]/", "http://[::ffff:102:304]/", nullptr},
      {"HTTP://EXAMPLE.com/./a/b/../c/%2e%2E/d", "http://example.com/a/d", nullptr},
      {"http://example.com?it's", "http://example.com/?it%27s", nullptr},
      {"http://a:b:c@example.com/", "http://a:b%3Ac@example.com/", nullptr},
      {"file:///C|/dir/../x", "file:///C:/x", nullptr},
      {"file://localhost/etc/hosts", "file:///etc/hosts", nullptr},
  };
  for (const UrlCase& each : cases) expect_parses_as(each);
}

TEST(BrowserUrl, ReadsAddressesAsBrowsersDo) {
  const UrlCase cases[] = {
      {"about:blank", "about:blank", nullptr},
      {"https://example.com/a?b=1#c", "https://example.com/a?b=1#c", nullptr},
      {"http://127.0.0.1:5173/", "http://127.0.0.1:5173/", nullptr},
      {"http://localhost:8080", "http://localhost:8080/", nullptr},
      {"data:text/html,<p>oi</p> x", "data:text/html,<p>oi</p> x", nullptr},
      {"file:///home/ana/page.html", "file:///home/ana/page.html", nullptr},
      {"  https://example.com/  ", "https://example.com/", nullptr},
      {"http://user:pass@host/", "http://user:pass@host/", nullptr},
      {"http://a_b.example/", "http://a_b.example/", nullptr},
      {"http://example.com/ção", "http://example.com/%C3%A7%C3%A3o", nullptr},
      {"sc://host/a\\b", "sc://host/a\\b", nullptr},
      {"http://0x7f.1/", "http://127.0.0.1/", nullptr},
      {"http://0177.0.0.1/", "http://127.0.0.1/", nullptr},
      {"http://3232235777/", "http://192.168.1.1/", nullptr},
      {"http://[0:0:0:0:0:0:0:1]:3000/", "http://[::1]:3000/", nullptr},
      {"http://MÜNCHEN.de/", "http://xn--mnchen-3ya.de/", nullptr},
      {"http://ex%41mple.com/", "http://example.com/", nullptr},
      {"http://example.com/a b?c d#e f", "http://example.com/a%20b?c%20d#e%20f", nullptr},
  };
  for (const UrlCase& each : cases) expect_parses_as(each);
}

TEST(BrowserUrl, NamesWhyATextIsNoUrl) {
  const UrlCase cases[] = {
      {"", nullptr, "relative URL without a base"},
      {"/relative/path", nullptr, "relative URL without a base"},
      {"1http://x/", nullptr, "relative URL without a base"},
      {"http://", nullptr, "empty host"},
      {"http://:80/", nullptr, "empty host"},
      {"http://user@/x", nullptr, "empty host"},
      {"http://host:99999/", nullptr, "invalid port number"},
      {"http://host:8a/", nullptr, "invalid port number"},
      {"http://exa mple.com/", nullptr, "invalid domain character"},
      {"http://a<b/", nullptr, "invalid domain character"},
      {"http://%00/", nullptr, "invalid domain character"},
      {"http://[::1/", nullptr, "invalid IPv6 address"},
      {"http://[1::2::3]/", nullptr, "invalid IPv6 address"},
      {"http://[::1.2.3.256]/", nullptr, "invalid IPv6 address"},
      {"http://xn--a.com/", nullptr, "invalid international domain name"},
      {"http://a\u200Db/", nullptr, "invalid international domain name"},
  };
  for (const UrlCase& each : cases) expect_parses_as(each);
}

}  // namespace
}  // namespace nalvo::url
