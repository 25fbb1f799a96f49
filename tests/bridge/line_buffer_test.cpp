// Request line buffers: every byte kept across their growth, and large ones' memory given back.
#include "bridge/line_buffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/resident_memory.hpp"

namespace nalvo::bridge {
namespace {

constexpr std::size_t kMapped = LineBuffer::mapped_from;

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // The pattern repeats every 251 bytes, so a piece copied to the wrong offset by any multiple of
  // 256 bytes does not match. It also holds zero bytes.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  return bytes;
}

TEST(LineBufferTest, KeepsEveryByteAcrossItsGrowth) {
  struct Case {
    const char* what;
    std::size_t total;
    std::size_t piece;
  };
  // These cover one byte short of the mapping size appended byte by byte, exactly the mapping size
  // in one piece, growth from the heap into a mapping, and a size that is not a whole number of
  // pieces.
  const Case cases[] = {
      {"nothing", 0, 1},
      {"one byte", 1, 1},
      {"up to the heap's end, byte by byte", kMapped - 1, 1},
      {"straight into a mapping in one piece", kMapped, kMapped},
      {"from the heap into a mapping in odd pieces", 3 * kMapped + 7, 1000},
      {"a few MiB in read-sized pieces", 5 * 1024 * 1024 + 3, 16 * 1024},
  };
  for (const Case& c : cases) {
    const std::string bytes = pattern(c.total);
    LineBuffer line;
    // substr clamps the last piece, so it may be shorter than c.piece.
    for (std::size_t at = 0; at < bytes.size(); at += c.piece)
      ASSERT_TRUE(line.append(std::string_view(bytes).substr(at, c.piece))) << c.what;
    EXPECT_EQ(line.size(), bytes.size()) << c.what;
    EXPECT_TRUE(line.view() == bytes) << c.what;
    // held_bytes is the room reserved for the line, which is never less than its size.
    EXPECT_GE(line.held_bytes(), line.size()) << c.what;
  }
}

TEST(LineBufferTest, TruncateMoveAndRelease) {
  // One size stays below kMapped and the other is past it, so both kinds of storage are truncated,
  // moved and released.
  for (std::size_t size : {std::size_t{100}, 2 * kMapped}) {
    const std::string bytes = pattern(size);
    LineBuffer line;
    ASSERT_TRUE(line.append(bytes));
    line.truncate(size / 2);
    EXPECT_TRUE(line.view() == std::string_view(bytes).substr(0, size / 2)) << size;

    LineBuffer moved = std::move(line);
    // The moved-from buffer is left empty and reserves nothing.
    EXPECT_EQ(line.size(), 0u) << size;
    EXPECT_EQ(line.held_bytes(), 0u) << size;
    EXPECT_TRUE(moved.view() == std::string_view(bytes).substr(0, size / 2)) << size;
    ASSERT_TRUE(moved.append("tail"));
    EXPECT_TRUE(moved.view().substr(size / 2) == "tail") << size;

    // After release the buffer holds nothing but can still be used, as the next append shows.
    moved.release();
    EXPECT_EQ(moved.size(), 0u) << size;
    EXPECT_EQ(moved.held_bytes(), 0u) << size;
    ASSERT_TRUE(moved.append("again"));
    EXPECT_TRUE(moved.view() == "again") << size;
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Lines that grow side by side and are dropped at different times, with small blocks taken
// between them, as the server's connections do: heap blocks would leave the process grown.
TEST(LineBufferTest, LargeLinesGiveTheirMemoryBackWhenReleased) {
  const std::string piece(16 * 1024, 'x');
  const long start_kib = nalvo::testing::resident_kib();
  for (int round = 1; round <= 3; ++round) {
    std::vector<LineBuffer> lines(16);
    std::vector<std::unique_ptr<char[]>> small;
    long peak_kib = 0;
    for (std::size_t step = 0; step < 512; ++step) {
      for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].append(piece));
        // The 200-byte blocks are taken between the lines' growth, so they sit among the lines'
        // memory.
        small.emplace_back(new char[200]);
        if (lines[i].size() >= (i + 1) * 256 * 1024 + step % 7 * piece.size()) lines[i].release();
      }
      peak_kib = std::max(peak_kib, nalvo::testing::resident_kib() - start_kib);
    }
    lines.clear();
    small.clear();
    // A peak of 16 MiB or more shows that the lines really grew before being released.
    EXPECT_GE(peak_kib, 16 * 1024) << "round " << round;
    const long after_kib = nalvo::testing::resident_kib() - start_kib;
    // Once everything is dropped, less than 4 MiB above the start may remain. Running three rounds
    // shows that nothing piles up from one round to the next.
    EXPECT_LT(after_kib, 4 * 1024) << "round " << round << ": still " << after_kib / 1024 << " MiB";
  }
}
#endif

}  // namespace
}  // namespace nalvo::bridge
