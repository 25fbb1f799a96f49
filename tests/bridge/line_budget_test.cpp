// The budget that request lines share: which complete lines it admits, and when it is exceeded.
#include "bridge/line_budget.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nalvo::bridge {
namespace {

constexpr std::size_t kLimit = 3 * 1024 * 1024;
// The sixteenth of the limit that only short lines may use: 196608 bytes of the 3 MiB.
constexpr std::size_t kKept = kLimit / 16;  // for short lines only
constexpr std::size_t kShort = LineBudget::short_line;
constexpr std::size_t kCopies = LineBudget::handling_bytes(1);  // a line's handling holds this many copies of it
// With kCopies copies per byte, a line of kLargePart bytes charges kCopies * kLargePart, which is
// at most kLimit - kKept.
constexpr std::size_t kLargePart = (kLimit - kKept) / kCopies;  // the longest line the large part takes

TEST(LineBudgetTest, AdmitsCompleteLinesThatFitBesideTheHeldOnes) {
  struct Case {
    const char* what;
    std::size_t held;
    std::size_t line;
    bool admitted;
  };
  // "held" is the length of a line already being handled, and its charge is kCopies bytes for each
  // of its bytes. A line longer than short_line may only use the part not kept; a short line may
  // use the whole limit; an empty line is admitted even when the budget is full.
  const Case cases[] = {
      {"a large line whose handling fills the part not kept for short ones", 0, kLargePart, true},
      {"a large line one byte longer", 0, kLargePart + 1, false},
      {"a short line beside large ones that took their whole part", kLargePart, kShort, true},
      {"a line just too long to be short, in the same place", kLargePart, kShort + 1, false},
      {"a short line whose handling fills the budget exactly", (kLimit - 100 * kCopies) / kCopies, 100, true},
      {"one byte more", (kLimit - 100 * kCopies) / kCopies, 101, false},
      {"any large line once more than the large part is held", kLargePart + 1, kShort + 1, false},
      {"an empty line with the budget full", kLimit / kCopies, 0, true},
  };
  for (const Case& c : cases) {
    LineBudget budget(kLimit);
    // The charge lasts for one case only, and its destruction hands the room back before the next
    // case.
    LineBudget::Charge held(budget, c.held);
    EXPECT_EQ(budget.admits(c.line), c.admitted) << c.what;
  }
}

TEST(LineBudgetTest, ChargesLastUntilTheirHandlerIsDone) {
  LineBudget budget(kLimit);
  auto first = std::make_unique<LineBudget::Charge>(budget, kLimit / 2 / kCopies);
  // Beside the first charge, this line fills the rest of the large part exactly.
  const std::size_t rest_of_large_part = (kLimit / 2 - kKept) / kCopies;
  {
    LineBudget::Charge second(budget, rest_of_large_part);
    // The large part is full, so even the shortest large line is refused.
    EXPECT_FALSE(budget.admits(kShort + 1));
  }
  // Once the second charge is gone, the same length fits again.
  EXPECT_TRUE(budget.admits(rest_of_large_part));
  first.reset();
  // With both charges gone, the whole large part is free.
  EXPECT_TRUE(budget.admits(kLargePart));
}

TEST(LineBudgetTest, ExceededCountsUnfinishedAndCompleteLinesTogether) {
  LineBudget budget(kLimit);
  // Unfinished bytes are counted as they are, without the kCopies factor: the full limit alone is
  // not yet exceeded.
  budget.unfinished_changed(0, kLimit);
  EXPECT_FALSE(budget.exceeded());
  {
    LineBudget::Charge complete(budget, 1);
    // A charge for a one-byte line adds kCopies bytes and passes the limit.
    EXPECT_TRUE(budget.exceeded());
    // Shrinking the unfinished part by those kCopies bytes brings the total back to exactly the
    // limit.
    budget.unfinished_changed(kLimit, kLimit - kCopies);
    EXPECT_FALSE(budget.exceeded());
  }
  budget.unfinished_changed(kLimit - kCopies, kLimit + 1);
  // The charge has ended, so one unfinished byte over the limit is enough.
  EXPECT_TRUE(budget.exceeded());
}

}  // namespace
}  // namespace nalvo::bridge
