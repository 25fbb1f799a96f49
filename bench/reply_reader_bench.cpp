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

// About as many entries as make a reply of `bytes`; entries lengthen as their numbers grow.
int entries_for(std::size_t bytes) {
  int entries = 1000;
  for (int pass = 0; pass < 3; ++pass) {
    const double per_entry = static_cast<double>(nalvo::testing::list_reply_text(entries).size()) / entries;
    entries = static_cast<int>(static_cast<double>(bytes) / per_entry);
  }
  return entries;
}

}  // namespace

int main() {
  std::printf("list reply read by the companion against a plain parse of the same text\n");
  std::printf("(%d paired runs; median (min..max))\n", kRuns);
  std::printf("%4s %9s %8s  %-28s %-28s %s\n", "MiB", "bytes", "entries", "companion ms", "plain parse ms", "ratio");
  for (int mebibytes : {4, 8, 16}) {
    const int entries = entries_for(std::size_t(mebibytes) << 20);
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
    print_paired_row(result);
  }
  return 0;
}
