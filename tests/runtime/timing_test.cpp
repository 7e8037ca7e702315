/*
 * Checks the conversion of seconds to clock ticks and the wait built on it. delaySeconds shows a
 * frame first, then lets the fake clock run on tick by tick.
 */
#include "runtime/timing.h"

#include <gtest/gtest.h>

#include "support/runtime_fakes.h"

namespace intro {
namespace {

TEST(Timing, WaitTicksCountsTickChanges) {
  struct Case {
    double seconds;
    std::uint32_t ticks;
  };
  // 18.20648193359375 ticks a second, rounded to the nearest tick.
  const Case cases[] = {{0, 0},   {0.02, 0}, {0.0274, 0}, {0.0275, 1},   {0.03, 1},
                        {0.5, 9}, {1, 18},   {10, 182},   {3600, 65543}, {86400, 1573040}};
  // The step from 0 to 1 lies at half a tick: 0.0274 s is 0.4989 ticks, 0.0275 s is 0.5007.
  for (const Case& c : cases) EXPECT_EQ(waitTicks(c.seconds), c.ticks) << c.seconds;
  // 0 and 86400 themselves are accepted above; these lie just outside.
  for (double bad : {-0.001, 86400.001}) {
    EXPECT_EQ(testing::serviceError([&] { waitTicks(bad); }), err::kIllegalFunctionCall) << bad;
  }
}

TEST(Timing, DelayShowsTheFrameThenWaitsOnTheClock) {
  testing::RuntimeWorld w;
  w.rt.delaySeconds(1);
  ASSERT_EQ(w.display.frames.size(), 1u);
  EXPECT_EQ(w.display.frames[0].tick, 0u);
  EXPECT_EQ(w.display.frames[0].kind, FrameKind::beforeWait);
  EXPECT_EQ(w.clock.ticks(), 18u);
  EXPECT_NEAR(w.clock.seconds(), 0.98865888, 1e-8);  // 18 * 65536 / 1193180
  w.rt.delaySeconds(0.03);
  EXPECT_EQ(w.clock.ticks(), 19u);
}

TEST(Timing, APendingFaultIsRaisedAfterTheFirstTick) {
  testing::RuntimeWorld w;
  w.rt.numeric.recordFault(err::kOverflow);
  EXPECT_EQ(testing::serviceError([&] { w.rt.delaySeconds(1); }), err::kOverflow);
  // The wait was for 18 ticks but stops after one, and raising the fault also clears it.
  EXPECT_EQ(w.clock.ticks(), 1u);
  EXPECT_EQ(w.rt.numeric.pending(), 0);
}

}  // namespace
}  // namespace intro
