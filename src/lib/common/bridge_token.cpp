// Token making and checking over libsodium.
#include "common/bridge_token.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace nalvo {
namespace {

using u128 = unsigned __int128;

// The static is initialised once, even with several threads calling. If initialisation failed,
// `ready` stays false, so every later call throws as well.
void ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium failed to initialise");
}

// Repeated `% 10` yields the least significant digit first, hence the reverse at the end. For
// example, 1234 builds "4321" and is returned as "1234". Zero needs its own case because the loop
// would not run.
std::string to_decimal(u128 value) {
  if (value == 0) return "0";
  std::string digits;
  while (value > 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// The first byte becomes the most significant. Sixteen 8-bit shifts fill exactly 128 bits, so only
// the first 16 bytes of a longer buffer, such as the 32-byte MAC, are read.
u128 read_big_endian(const unsigned char* bytes) {
  u128 value = 0;
  for (int i = 0; i < 16; ++i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

std::string make_random_token() {
  ensure_sodium();
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  return to_decimal(read_big_endian(bytes));
}

std::string derive_terminal_token(std::string_view bridge_token, std::string_view node_id) {
  ensure_sodium();
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(bridge_token.data()),
                              bridge_token.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(node_id.data()),
                                node_id.size());
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_final(&state, mac);
  return to_decimal(read_big_endian(mac));
}

// Only the lengths can affect timing. The empty case returns before `sodium_memcmp` would be
// handed possibly null pointers.
bool tokens_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace nalvo
