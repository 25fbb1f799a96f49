// The budget that request lines share: which complete lines it admits, and when it is exceeded.
#include "bridge/line_budget.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nalvo::bridge {
namespace {

constexpr std::size_t kLimit = 4 * 1024 * 1024;
constexpr std::size_t kKept = kLimit / 16;  // for short lines only
constexpr std::size_t kShort = LineBudget::short_line;

TEST(LineBudgetTest, AdmitsCompleteLinesThatFitBesideTheHeldOnes) {
  struct Case {
    const char* what;
    std::size_t held;
    std::size_t line;
    bool admitted;
  };
  const Case cases[] = {
      {"a large line up to the part kept for short ones", 0, kLimit - kKept, true},
      {"a large line one byte into that part", 0, kLimit - kKept + 1, false},
      {"a short line beside large ones that took their whole part", kLimit - kKept, kShort, true},
      {"a line just too long to be short, in the same place", kLimit - kKept, kShort + 1, false},
      {"a short line that fills the budget exactly", kLimit - 100, 100, true},
      {"one byte more", kLimit - 100, 101, false},
      {"any large line once more than the large part is held", kLimit - kKept + kShort, kShort + 1, false},
      {"an empty line with the budget full", kLimit, 0, true},
  };
  for (const Case& c : cases) {
    LineBudget budget(kLimit);
    LineBudget::Charge held(budget, c.held);
    EXPECT_EQ(budget.admits(c.line), c.admitted) << c.what;
  }
}

TEST(LineBudgetTest, ChargesLastUntilTheirHandlerIsDone) {
  LineBudget budget(kLimit);
  auto first = std::make_unique<LineBudget::Charge>(budget, kLimit / 2);
  {
    LineBudget::Charge second(budget, kLimit / 2 - kKept);
    EXPECT_FALSE(budget.admits(kShort + 1));
  }
  EXPECT_TRUE(budget.admits(kLimit / 2 - kKept));
  first.reset();
  EXPECT_TRUE(budget.admits(kLimit - kKept));
}

TEST(LineBudgetTest, ExceededCountsUnfinishedAndCompleteLinesTogether) {
  LineBudget budget(kLimit);
  budget.unfinished_changed(0, kLimit);
  EXPECT_FALSE(budget.exceeded());
  {
    LineBudget::Charge complete(budget, 1);
    EXPECT_TRUE(budget.exceeded());
    budget.unfinished_changed(kLimit, kLimit - 1);
    EXPECT_FALSE(budget.exceeded());
  }
  budget.unfinished_changed(kLimit - 1, kLimit + 1);
  EXPECT_TRUE(budget.exceeded());
}

}  // namespace
}  // namespace nalvo::bridge
