// minisign checks: a good package passes in both algorithms; tampering, foreign keys and a forged
// trusted comment are refused with their own texts; malformed settings are named.
#include <gtest/gtest.h>

#include "update/minisign_fixture.hpp"

namespace nalvo::testing {
namespace {

using update::decode_public_key;
using update::decode_signature;
using update::verify_package;

const std::string kPackage = std::string("\x7f" "ELF fake executable\0with a zero byte", 37);

TEST(MinisignKey, DecodesTheKeyFileTextOf152Characters) {
  MinisignSigner signer;
  std::string setting = signer.public_key_setting();
  EXPECT_EQ(setting.size(), 152u);
  auto key = decode_public_key(setting);
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(key->key_id, signer.key_id());
}

TEST(MinisignKey, RefusesMalformedSettingsWithTheirTexts) {
  MinisignSigner signer;
  std::string file = signer.public_key_file();
  std::string key_line = file.substr(file.find('\n') + 1);
  struct Case {
    std::string setting;
    std::string error;
  };
  const Case cases[] = {
      {"not base64!", "chave pública de atualização inválida: não é base64"},
      {"", "chave pública de atualização inválida: não é base64"},
      {to_base64(key_line), "chave pública de atualização inválida: esperava a linha de comentário e a linha da chave"},
      {to_base64("untrusted comment: x\n" + to_base64("Ed1234") + "\n"),
       "chave pública de atualização inválida: linha da chave malformada"},
      {to_base64("untrusted comment: x\n" + to_base64("XY" + std::string(40, 'k')) + "\n"),
       "chave pública de atualização inválida: algoritmo não suportado"},
  };
  for (const Case& c : cases) {
    auto key = decode_public_key(c.setting);
    ASSERT_FALSE(key.ok()) << c.setting;
    EXPECT_EQ(key.error(), c.error) << c.setting;
  }
}

TEST(MinisignVerify, AcceptsAGoodPackageInBothAlgorithms) {
  MinisignSigner signer;
  for (bool prehashed : {true, false}) {
    Status verified = verify_package(signer.public_key_setting(), signer.signature_setting(kPackage, prehashed), kPackage);
    EXPECT_TRUE(verified.ok()) << (prehashed ? "ED: " : "Ed: ") << verified.error();
  }
}

TEST(MinisignVerify, ToleratesCarriageReturnsAndSurroundingWhitespace) {
  MinisignSigner signer;
  std::string file = signer.signature_file(kPackage);
  std::string crlf;
  for (char c : file) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Status verified = verify_package(" " + signer.public_key_setting() + "\n", to_base64(crlf) + "\n", kPackage);
  EXPECT_TRUE(verified.ok()) << verified.error();
}

TEST(MinisignVerify, RefusesTamperingAndForeignKeysWithTheirTexts) {
  MinisignSigner signer;
  MinisignSigner stranger;
  MinisignSigner forger;
  forger.take_key_id_of(signer);
  std::string flipped = kPackage;
  flipped[5] ^= 0x01;
  std::string forged_comment = signer.signature_file(kPackage);
  forged_comment.replace(forged_comment.find("timestamp:1700000000"), 20, "timestamp:1900000000");
  struct Case {
    const char* name;
    std::string signature;
    std::string package;
    std::string error;
  };
  const Case cases[] = {
      {"flipped byte, ED", signer.signature_setting(kPackage, true), flipped,
       "assinatura do pacote de atualização não confere"},
      {"flipped byte, Ed", signer.signature_setting(kPackage, false), flipped,
       "assinatura do pacote de atualização não confere"},
      {"truncated package", signer.signature_setting(kPackage), kPackage.substr(0, 10),
       "assinatura do pacote de atualização não confere"},
      {"other key, same id", forger.signature_setting(kPackage), kPackage,
       "assinatura do pacote de atualização não confere"},
      {"other key id", stranger.signature_setting(kPackage), kPackage,
       "a atualização foi assinada por outra chave (id " + update::key_id_text(stranger.key_id()) + ", esperado " +
           update::key_id_text(signer.key_id()) + ")"},
      {"edited trusted comment", to_base64(forged_comment), kPackage,
       "assinatura do comentário confiável não confere"},
  };
  for (const Case& c : cases) {
    Status verified = verify_package(signer.public_key_setting(), c.signature, c.package);
    ASSERT_FALSE(verified.ok()) << c.name;
    EXPECT_EQ(verified.error(), c.error) << c.name;
  }
}

TEST(MinisignSignature, RefusesMalformedSignatureFilesWithTheirTexts) {
  MinisignSigner signer;
  std::string file = signer.signature_file(kPackage);
  std::string first_line = file.substr(0, file.find('\n') + 1);
  std::string after_first = file.substr(first_line.size());
  std::string signature_line = after_first.substr(0, after_first.find('\n'));
  std::string rest = after_first.substr(signature_line.size());
  auto with_signature_line = [&](const std::string& line) { return to_base64(first_line + line + rest); };
  struct Case {
    const char* name;
    std::string setting;
    std::string error;
  };
  const Case cases[] = {
      {"not base64", "%%%", "assinatura da atualização inválida: não é base64"},
      {"raw text instead of base64", file, "assinatura da atualização inválida: não é base64"},
      {"three lines", to_base64(file.substr(0, file.rfind('\n', file.size() - 2) + 1)),
       "assinatura da atualização inválida: esperava quatro linhas: comentário, assinatura, comentário confiável e "
       "assinatura global"},
      {"short signature line", with_signature_line(to_base64("ED12345678")),
       "assinatura da atualização inválida: linha da assinatura malformada"},
      {"unknown algorithm", with_signature_line(to_base64("XX" + std::string(72, 's'))),
       "assinatura da atualização inválida: algoritmo não suportado"},
      {"short global signature", to_base64(first_line + signature_line + "\ntrusted comment: t\n" + to_base64("x") + "\n"),
       "assinatura da atualização inválida: assinatura global malformada"},
  };
  for (const Case& c : cases) {
    auto signature = decode_signature(c.setting);
    ASSERT_FALSE(signature.ok()) << c.name;
    EXPECT_EQ(signature.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace nalvo::testing
