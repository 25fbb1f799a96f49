// minisign public keys and signatures (Ed25519), and checking a downloaded package against them.
//
// Public key setting: base64 of the public-key file's text, a comment line and the key line:
//   untrusted comment: minisign public key 0123456789ABCDEF\n
//   base64("Ed" | key id (8 bytes) | Ed25519 public key (32 bytes))\n
// Signature (the feed's "signature"): base64 of the signature file's text, four lines:
//   untrusted comment: <anything>\n
//   base64("Ed" or "ED" | key id (8 bytes) | Ed25519 signature (64 bytes))\n
//   trusted comment: <text>\n
//   base64(Ed25519 signature of the 64 signature bytes followed by the trusted comment text)\n
// "Ed" signs the package bytes; "ED" signs their BLAKE2b-512 hash.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace nalvo::update {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class SignatureAlgorithm { Plain, Prehashed };

struct MinisignSignature {
  SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The key id as minisign prints it: 16 upper-case hex digits, last byte first.
std::string key_id_text(const KeyId& key_id);

// Decodes the configured key: base64 of the public-key file's text.
Result<MinisignPublicKey> decode_public_key(std::string_view base64_text);

// Decodes a feed signature: base64 of the signature file's text.
Result<MinisignSignature> decode_signature(std::string_view base64_text);

// Accepts `package` only when it is signed by `key` and the trusted comment is signed too.
Status verify_package(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view package);

// Decodes both settings and checks the package; every failure names what did not hold.
Status verify_package(std::string_view public_key_base64, std::string_view signature_base64,
                      std::string_view package);

}  // namespace nalvo::update
