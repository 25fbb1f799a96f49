// Reading a reply takes time in proportion to its size, however many entries its arrays hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

#include "bridge_reply.hpp"
#include "cli/list_reply_text.hpp"

namespace nalvo::testing {
namespace {

TEST(CliReplyReader, ReadTimeGrowsInProportionToTheEntries) {
  constexpr int kFewer = 10'000, kMore = 40'000, kRuns = 7;
  const std::string fewer = list_reply_text(kFewer), more = list_reply_text(kMore);
  // The fastest of several paired runs: the machine is shared, and noise only ever adds time.
  double fewer_seconds = std::numeric_limits<double>::infinity(), more_seconds = fewer_seconds;
  auto read = [](const std::string& text, int entries, double& fastest) {
    const auto start = std::chrono::steady_clock::now();
    const nlohmann::json reply = cli::parse_bridge_reply(text);
    fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ASSERT_EQ(reply.at("connections").size(), static_cast<std::size_t>(entries));
  };
  for (int run = 0; run < kRuns; ++run) {
    read(fewer, kFewer, fewer_seconds);
    read(more, kMore, more_seconds);
  }
  // Four times the entries: about four times the time; a reader that rescans an array as it grows
  // takes sixteen.
  EXPECT_LT(more_seconds / fewer_seconds, 5.0) << fewer_seconds << " s for " << kFewer << ", " << more_seconds
                                                << " s for " << kMore;
}

}  // namespace
}  // namespace nalvo::testing
