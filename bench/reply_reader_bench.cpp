// The companion reading list replies of 4, 8 and 16 MiB (the depth-limited parse and the printed
// text) against nlohmann's plain parse of the same text, paired run by run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bridge_reply.hpp"
#include "cli/list_reply_text.hpp"
#include "paired_runs.hpp"

namespace {

using namespace nalvo::bench;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;

double millis_of(const std::function<void()>& once) {
  const auto start = Clock::now();
  once();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  const double bytes_per_entry = static_cast<double>(nalvo::testing::list_reply_text(1000).size()) / 1000;
  std::printf("list reply read by the companion against a plain parse of the same text\n");
  std::printf("(%d paired runs; median (min..max))\n", kRuns);
  std::printf("%4s %9s %8s  %-28s %-28s %s\n", "MiB", "bytes", "entries", "companion ms", "plain parse ms", "ratio");
  for (int mebibytes : {4, 8, 16}) {
    const int entries = static_cast<int>((mebibytes << 20) / bytes_per_entry);
    const std::string text = nalvo::testing::list_reply_text(entries);
    PairedResult result = paired_runs(
        kRuns,
        [&] {
          return millis_of([&] {
            const nlohmann::json reply = nalvo::cli::parse_bridge_reply(text);
            if (nalvo::cli::reply_failure(reply) || nalvo::cli::render_bridge_reply("list", reply).empty()) std::abort();
          });
        },
        [&] {
          return millis_of([&] {
            if (nlohmann::json::parse(text).is_discarded()) std::abort();
          });
        });
    std::printf("%4d %9zu %8d  ", mebibytes, text.size(), entries);
    print_spread("", result.subject);
    std::printf("  ");
    print_spread("", result.baseline);
    std::printf("  ");
    print_spread("x", result.ratio);
    std::printf("\n");
  }
  return 0;
}
