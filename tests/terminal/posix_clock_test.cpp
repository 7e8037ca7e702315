#include "terminal/posix_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace intro {
namespace {

// A tick is 65536/1193180 s = 54925493.7... ns; tick n begins at the first whole
// nanosecond at or after n of them.
TEST(TickConversion, EachTickBeginsAtItsNanosecondAndNotOneBefore) {
  struct Case {
    std::uint64_t tick;
    std::uint64_t begins;  // ns
  };
  const Case cases[] = {
      {1, 54'925'494},
      {2, 109'850'987},
      {18, 988'658'878},
      {19, 1'043'584'372},
      {1'193'180, 65'536'000'000'000},                    // 65536 s exactly
      {1'573'040, 86'399'997'854'473},                    // the longest wait, near a day
      {std::uint64_t{1} << 32, 235'903'197'095'707'270},  // past where the counter wraps
  };
  EXPECT_EQ(nanosecondsOfTick(0), 0u);
  EXPECT_EQ(tickOfNanoseconds(0), 0u);
  for (const Case& c : cases) {
    EXPECT_EQ(nanosecondsOfTick(c.tick), c.begins) << c.tick;
    EXPECT_EQ(tickOfNanoseconds(c.begins), c.tick) << c.tick;
    EXPECT_EQ(tickOfNanoseconds(c.begins - 1), c.tick - 1) << c.tick;
  }
}

TEST(TickConversion, WholeSecondsAndTheLargestMoment) {
  struct Case {
    std::uint64_t ns;
    std::uint64_t tick;
  };
  const Case cases[] = {
      {1'000'000'000, 18},  // 18.2 ticks a second
      {10'000'000'000, 182},
      {86'400'000'000'000, 1'573'040},
      {UINT64_MAX, 335'850'312'711},  // no overflow on the way
  };
  for (const Case& c : cases) EXPECT_EQ(tickOfNanoseconds(c.ns), c.tick) << c.ns;
}

}  // namespace
}  // namespace intro
