// SipHash-1-3 and the own-write table.
#include "store/notes_state.hpp"

#include <cstring>

namespace nalvo {
namespace {

// Rotates left. Callers pass only 13, 16, 17, 21 and 32, so the right shift by 64 - bits always
// stays between 32 and 51.
inline std::uint64_t rotl(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

// The four-word SipHash state, started from the fixed initial values. round is one SipRound.
struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;

  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
  // One compression round per message word: the word goes into v3 before the round and into v0
  // after it. That single round is the 1 in SipHash-1-3.
  void absorb(std::uint64_t word) {
    v3 ^= word;
    round();
    v0 ^= word;
  }
};

// Builds the word from bytes[7] down, so bytes[0] ends in the lowest byte, whatever the host's
// byte order.
std::uint64_t load_le(const unsigned char* bytes) {
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
  return word;
}

}  // namespace

std::uint64_t content_hash(std::string_view text) {
  // The hashed message is the text then 0xFF; keys are 0, so the initial state is the constants.
  SipState state;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // length counts the appended 0xFF. For a 10-byte text, length is 11: one full block of bytes 0
  // to 7, then a last word holding bytes 8 and 9, the 0xFF, and 11 in its top byte.
  const std::size_t length = text.size() + 1;
  std::size_t offset = 0;
  unsigned char block[8];
  auto byte_at = [&](std::size_t index) -> unsigned char { return index < text.size() ? bytes[index] : 0xFF; };
  for (; offset + 8 <= length; offset += 8) {
    // When the 0xFF falls inside a full block, the block is copied through byte_at. For a 7-byte
    // text (length 8), that block is bytes 0 to 6 then 0xFF, and the last word holds only the
    // length.
    if (offset + 8 <= text.size()) {
      state.absorb(load_le(bytes + offset));
    } else {
      for (int i = 0; i < 8; ++i) block[i] = byte_at(offset + i);
      state.absorb(load_le(block));
    }
  }
  std::uint64_t last = static_cast<std::uint64_t>(length & 0xFF) << 56;
  for (std::size_t i = 0; offset + i < length; ++i) last |= static_cast<std::uint64_t>(byte_at(offset + i)) << (8 * i);
  state.absorb(last);
  // Finalisation: v2 is xored with 0xFF and three more rounds follow, the 3 in SipHash-1-3.
  state.v2 ^= 0xFF;
  state.round();
  state.round();
  state.round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

// The hash is computed before the lock is taken, so hashing long content does not hold other
// threads out.
void NotesState::record(const std::string& path_key, std::string_view content) {
  const std::uint64_t hash = content_hash(content);
  std::lock_guard lock(mutex_);
  hashes_[path_key] = hash;
}

std::optional<std::uint64_t> NotesState::recorded(const std::string& path_key) const {
  std::lock_guard lock(mutex_);
  auto found = hashes_.find(path_key);
  if (found == hashes_.end()) return std::nullopt;
  return found->second;
}

// A path never recorded answers false. The content is hashed after recorded has released the lock.
bool NotesState::is_own_write(const std::string& path_key, std::string_view content) const {
  auto hash = recorded(path_key);
  return hash && *hash == content_hash(content);
}

}  // namespace nalvo
