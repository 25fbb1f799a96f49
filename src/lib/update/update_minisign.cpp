// minisign decoding and verification on top of libsodium's Ed25519 and BLAKE2b.
#include "update/update_minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

namespace nalvo::update {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

Error invalid_key(const std::string& detail) { return fail("chave pública de atualização inválida: " + detail); }
Error invalid_signature(const std::string& detail) { return fail("assinatura da atualização inválida: " + detail); }

// Strips ASCII spaces, tabs, CRs and LFs at both ends of the whole setting, so a pasted trailing
// newline does not break base64 decoding.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::strchr(" \t\r\n", text.front())) text.remove_prefix(1);
  while (!text.empty() && std::strchr(" \t\r\n", text.back())) text.remove_suffix(1);
  return text;
}

// Strict standard base64 (padding required); none when the text is not exactly that.
std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  // Every 4 base64 characters decode to at most 3 bytes, plus 3 spare. For example, 88 characters
  // give a 69-byte buffer.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // A null ignore set means any embedded whitespace fails decoding. The end check rejects text
  // where the decoder stopped before the last character.
  if (text.empty() || sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// Splits a file's text into lines, dropping a final newline and any carriage returns.
std::vector<std::string_view> lines_of(std::string_view text) {
  // "a\r\nb\n" gives ["a","b"]. An empty middle line, as in "a\n\nb", is kept, so the exact line
  // counts checked by the decoders hold.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Copies exactly N bytes. Each caller has already checked the decoded length, so `from` holds at
// least N bytes.
template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& out, const std::uint8_t* from) {
  std::memcpy(out.data(), from, N);
}

// Checks the package signature over the bytes themselves ("Ed") or their BLAKE2b-512 hash ("ED").
bool package_signature_holds(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::string_view package) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(package.data());
  if (signature.algorithm == SignatureAlgorithm::Plain) {
    return crypto_sign_verify_detached(signature.signature.data(), bytes, package.size(), key.key.data()) == 0;
  }
  // The hash uses BLAKE2b's largest output (64 bytes) and no key, and the signature is then
  // checked over that hash.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash(hash.data(), hash.size(), bytes, package.size(), nullptr, 0);
  return crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data()) == 0;
}

}  // namespace

std::string key_id_text(const KeyId& key_id) {
  // Walks from the last byte to the first, writing each byte as two hex digits with the high
  // nibble first. Eight bytes give 16 characters, so a last byte of 0xAB makes the text start with
  // "AB".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = key_id.size(); i-- > 0;) {
    text += kHex[key_id[i] >> 4];
    text += kHex[key_id[i] & 0xF];
  }
  return text;
}

// Two base64 layers apply: the outer one is the whole file text, and the inner one is the key
// line. The key line must decode to 2+8+32 = 42 bytes: the tag at 0–1, the key id at 2–9 and the
// key at 10–41.
Result<MinisignPublicKey> decode_public_key(std::string_view base64_text) {
  auto file = from_base64(trim(base64_text));
  if (!file) return invalid_key("não é base64");
  std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  std::vector<std::string_view> lines = lines_of(text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return invalid_key("esperava a linha de comentário e a linha da chave");
  }
  // lines_of has already dropped any CR, so the key line reaches the strict decoder without one.
  auto key_line = from_base64(lines[1]);
  if (!key_line || key_line->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES) {
    return invalid_key("linha da chave malformada");
  }
  if ((*key_line)[0] != 'E' || (*key_line)[1] != 'd') return invalid_key("algoritmo não suportado");
  MinisignPublicKey key;
  copy_bytes(key.key_id, key_line->data() + 2);
  copy_bytes(key.key, key_line->data() + 10);
  return key;
}

// Needs exactly four lines. The untrusted comment's text is never used. The signature line must
// decode to 2+8+64 = 74 bytes, with the same offsets as the key line.
Result<MinisignSignature> decode_signature(std::string_view base64_text) {
  auto file = from_base64(trim(base64_text));
  if (!file) return invalid_signature("não é base64");
  std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  std::vector<std::string_view> lines = lines_of(text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
    return invalid_signature("esperava quatro linhas: comentário, assinatura, comentário confiável e assinatura global");
  }
  auto signature_line = from_base64(lines[1]);
  if (!signature_line || signature_line->size() != 2 + 8 + crypto_sign_BYTES) {
    return invalid_signature("linha da assinatura malformada");
  }
  MinisignSignature signature;
  std::string_view algorithm(reinterpret_cast<const char*>(signature_line->data()), 2);
  if (algorithm == "Ed") {
    signature.algorithm = SignatureAlgorithm::Plain;
  } else if (algorithm == "ED") {
    signature.algorithm = SignatureAlgorithm::Prehashed;
  } else {
    return invalid_signature("algoritmo não suportado");
  }
  copy_bytes(signature.key_id, signature_line->data() + 2);
  copy_bytes(signature.signature, signature_line->data() + 10);
  // The trusted comment is kept without its prefix, because the global signature is checked over
  // exactly this text.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  auto global_line = from_base64(lines[3]);
  // The global line holds only a signature, with no tag or key id, so it must be exactly 64 bytes.
  if (!global_line || global_line->size() != crypto_sign_BYTES) {
    return invalid_signature("assinatura global malformada");
  }
  copy_bytes(signature.global_signature, global_line->data());
  return signature;
}

Status verify_package(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view package) {
  // libsodium must be initialised before any verification. A repeated call here returns without
  // error.
  if (sodium_init() < 0) return fail("falha ao iniciar libsodium");
  // The key ids are compared before any cryptography, so a package signed with another key gets a
  // message naming both ids.
  if (signature.key_id != key.key_id) {
    return fail("a atualização foi assinada por outra chave (id " + key_id_text(signature.key_id) + ", esperado " +
                key_id_text(key.key_id) + ")");
  }
  if (!package_signature_holds(key, signature, package)) {
    return fail("assinatura do pacote de atualização não confere");
  }
  // The global signature covers the 64 package-signature bytes followed by the trusted comment.
  // This ties the comment to this particular signature, and it is checked only after the package
  // signature holds.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) !=
      0) {
    return fail("assinatura do comentário confiável não confere");
  }
  return {};
}

Status verify_package(std::string_view public_key_base64, std::string_view signature_base64,
                      std::string_view package) {
  // The key is decoded first, so a bad key is reported even when the signature is bad too.
  auto key = decode_public_key(public_key_base64);
  if (!key) return std::move(key).take_error();
  auto signature = decode_signature(signature_base64);
  if (!signature) return std::move(signature).take_error();
  return verify_package(*key, *signature, package);
}

}  // namespace nalvo::update
