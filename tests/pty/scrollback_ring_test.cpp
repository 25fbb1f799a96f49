// The scrollback ring: newest 256 KiB kept exactly, through wrap-around and growth.
#include "pty/scrollback_ring.hpp"

#include <gtest/gtest.h>

#include <random>

namespace nalvo::pty {
namespace {

std::string pattern(std::size_t size, std::size_t seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
  return bytes;
}

// Every append must leave exactly the newest bytes of all that was appended.
TEST(ScrollbackRing, KeepsExactlyTheNewestBytesAcrossChunkSizes) {
  const std::size_t sizes[] = {1, 4096, 4095, 100000, 262143, 262144, 262145, 300000, 7, 0, 65536};
  ScrollbackRing ring;
  std::string model;
  std::size_t seed = 0;
  for (std::size_t size : sizes) {
    std::string chunk = pattern(size, seed++);
    ring.append(chunk);
    model += chunk;
    if (model.size() > ScrollbackRing::capacity) model.erase(0, model.size() - ScrollbackRing::capacity);
    ASSERT_EQ(ring.bytes(), model) << "after a chunk of " << size;
  }
  EXPECT_EQ(ring.bytes().size(), ScrollbackRing::capacity);
}

TEST(ScrollbackRing, ManySmallChunksPastTheCapacity) {
  ScrollbackRing ring;
  std::string model;
  std::mt19937 random(7);
  while (model.size() < 3 * ScrollbackRing::capacity) {
    std::string chunk = pattern(random() % 4097, model.size());
    ring.append(chunk);
    model += chunk;
  }
  EXPECT_EQ(ring.bytes(), model.substr(model.size() - ScrollbackRing::capacity));
}

TEST(ScrollbackRing, TextReplacesACharacterCutAtTheOldestByte) {
  ScrollbackRing ring;
  std::string euros;
  while (euros.size() < ScrollbackRing::capacity + 1) euros += "\xE2\x82\xAC";
  ring.append(euros);  // the capacity is not a multiple of 3: the oldest kept byte is mid-character
  std::string bytes = ring.bytes();
  ASSERT_EQ(bytes.size(), ScrollbackRing::capacity);
  std::string text = ring.read_text();
  EXPECT_TRUE(text.starts_with("\xEF\xBF\xBD")) << "starts with byte " << int(static_cast<unsigned char>(bytes[0]));
  EXPECT_TRUE(text.ends_with("\xE2\x82\xAC"));
  EXPECT_FALSE(ring.broken());
}

TEST(ScrollbackRing, EmptyRingAndEmptyChunks) {
  ScrollbackRing ring;
  EXPECT_EQ(ring.read_text(), "");
  ring.append("");  // before any byte arrived the ring has no room at all
  EXPECT_EQ(ring.bytes(), "");
  ring.append("abc");
  ring.append("");
  EXPECT_EQ(ring.bytes(), "abc");
}

}  // namespace
}  // namespace nalvo::pty
