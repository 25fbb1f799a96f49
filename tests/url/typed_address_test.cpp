// The address field's rule: what a person's text loads, and the texts that load nothing.
#include "url/typed_address.hpp"

#include <gtest/gtest.h>

namespace nalvo::url {
namespace {

TEST(TypedAddress, LoadsWhatThePersonMeant) {
  const std::pair<const char*, const char*> cases[] = {
      {"127.0.0.1:8080/plain?x", "http://127.0.0.1:8080/plain?x"},
      {"  \t example.com/a \n", "http://example.com/a"},
      {"\xC2\xA0\xE2\x80\x83" "example.com\xE3\x80\x80", "http://example.com/"},  // no-break, em and ideographic spaces
      {"https://Example.COM/", "https://example.com/"},
      {"ABOUT:blank", "about:blank"},
      {"FTP://files.example/x", "ftp://files.example/x"},
      {"http:example.com", "http://example.com/"},
      {"data:text/plain,oi", "data:text/plain,oi"},
      {"file:///tmp/a b", "file:///tmp/a%20b"},
      // Not one of the kept schemes: taken for a host and a port.
      {"localhost:3000", "http://localhost:3000/"},
      {"mailto:someone@example.com", "http://mailto:someone@example.com/"},
  };
  for (const auto& [typed, expected] : cases) {
    std::optional<std::string> address = typed_address(typed);
    ASSERT_TRUE(address) << typed;
    EXPECT_EQ(*address, expected) << typed;
  }
}

TEST(TypedAddress, LoadsNothingForBlanksOrWhatNamesNoUrl) {
  for (const char* typed : {"", "   ", "\t\n", "exa mple.com", "http://300.1.1.1/", "https://"})
    EXPECT_FALSE(typed_address(typed)) << '"' << typed << '"';
}

}  // namespace
}  // namespace nalvo::url
