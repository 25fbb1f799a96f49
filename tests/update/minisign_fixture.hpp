// A minisign signer made in the test: a fresh Ed25519 key written in minisign's file formats.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "update/update_minisign.hpp"

namespace nalvo::testing {

inline std::string to_base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

class MinisignSigner {
 public:
  MinisignSigner() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key_.data(), secret_key_.data());
    randombytes_buf(key_id_.data(), key_id_.size());
  }

  // Same key id as another signer, different key: a forged key that claims a trusted id.
  void take_key_id_of(const MinisignSigner& other) { key_id_ = other.key_id_; }
  const update::KeyId& key_id() const { return key_id_; }

  // The public-key file's text, as `minisign -G` writes it.
  std::string public_key_file() const {
    std::string key_line = "Ed" + bytes(key_id_) + bytes(public_key_);
    return "untrusted comment: minisign public key " + update::key_id_text(key_id_) + "\n" + to_base64(key_line) +
           "\n";
  }
  std::string public_key_setting() const { return to_base64(public_key_file()); }

  // The signature file's text; `prehashed` picks "ED" (BLAKE2b-512 of the file) over "Ed".
  std::string signature_file(std::string_view package, bool prehashed = true,
                             std::string trusted_comment = "timestamp:1700000000\tfile:nalvo") const {
    std::string message(package);
    if (prehashed) {
      std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
      crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(package.data()),
                         package.size(), nullptr, 0);
      message = bytes(hash);
    }
    std::string signature = sign(message);
    std::string global = sign(signature + trusted_comment);
    return "untrusted comment: signature from minisign secret key\n" +
           to_base64(std::string(prehashed ? "ED" : "Ed") + bytes(key_id_) + signature) +
           "\ntrusted comment: " + trusted_comment + "\n" + to_base64(global) + "\n";
  }
  std::string signature_setting(std::string_view package, bool prehashed = true) const {
    return to_base64(signature_file(package, prehashed));
  }

 private:
  template <std::size_t N>
  static std::string bytes(const std::array<unsigned char, N>& data) {
    return std::string(reinterpret_cast<const char*>(data.data()), N);
  }
  std::string sign(std::string_view message) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secret_key_.data());
    return bytes(signature);
  }

  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key_{};
  update::KeyId key_id_{};
};

}  // namespace nalvo::testing
