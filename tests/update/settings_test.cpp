// The updater's deployment settings: off unless both are set, and a bad setting is named.
#include <gtest/gtest.h>

#include "update/minisign_fixture.hpp"
#include "update/update_settings.hpp"

namespace nalvo::testing {
namespace {

using update::updates_enabled;

TEST(UpdateSettings, BuildsWithoutAFeedOrAKeyByDefault) {
  update::UpdateSettings built = update::built_update_settings();
  EXPECT_EQ(built.endpoint, "");
  EXPECT_EQ(built.pubkey, "");
  auto enabled = updates_enabled(built);
  ASSERT_TRUE(enabled.ok()) << enabled.error();
  EXPECT_FALSE(*enabled);
}

TEST(UpdateSettings, IsOnOnlyWithAnHttpsFeedAndAReadableKey) {
  MinisignSigner signer;
  const std::string key = signer.public_key_setting();
  const std::string feed = "https://updates.example/updater/latest.json";
  struct Case {
    std::string endpoint;
    std::string pubkey;
    std::string error;  // empty: on
  };
  const Case cases[] = {
      {feed, key, ""},
      {"https://updates.example:8443/updater/latest.json", key, ""},
      {"", key, "configuração de atualização incompleta: falta NALVO_UPDATE_ENDPOINT"},
      {feed, "", "configuração de atualização incompleta: falta NALVO_UPDATE_PUBKEY"},
      {"http://updates.example/updater/latest.json", key,
       "endereço do feed de atualização inválido (esperava https://<host>/updater/latest.json): "
       "http://updates.example/updater/latest.json"},
      {"https://updates.example/latest.json", key,
       "endereço do feed de atualização inválido (esperava https://<host>/updater/latest.json): "
       "https://updates.example/latest.json"},
      {"https:///updater/latest.json", key,
       "endereço do feed de atualização inválido (esperava https://<host>/updater/latest.json): "
       "https:///updater/latest.json"},
      {feed, "abc", "chave pública de atualização inválida: não é base64"},
  };
  for (const Case& c : cases) {
    auto enabled = updates_enabled({c.endpoint, c.pubkey});
    if (c.error.empty()) {
      ASSERT_TRUE(enabled.ok()) << c.endpoint << ": " << enabled.error();
      EXPECT_TRUE(*enabled) << c.endpoint;
    } else {
      ASSERT_FALSE(enabled.ok()) << c.endpoint;
      EXPECT_EQ(enabled.error(), c.error) << c.endpoint;
    }
  }
}

}  // namespace
}  // namespace nalvo::testing
