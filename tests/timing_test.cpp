/*
 * Checks that a delay converts seconds to ticks, shows the screen once before waiting, and stops
 * early for a pending numeric fault. The tests read the virtual clock afterwards, so the exact
 * number of ticks waited can be compared.
 */
#include "runtime/timing.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace intro {
namespace {

TEST(Timing, WaitTicksCountsTickChanges) {
  struct Case {
    double seconds;
    std::uint32_t ticks;
  };
  // Half a tick is the border, near 0.02746 s: 0.0274 gives 0 ticks and 0.0275 gives 1.
  const Case cases[] = {{0, 0},    {0.02, 0}, {0.0274, 0},     {0.0275, 1},
                        {0.03, 1}, {1, 18},   {86400, 1573040}};
  for (const Case& c : cases) EXPECT_EQ(waitTicks(c.seconds), c.ticks) << c.seconds;
  for (double bad : {-0.001, 86400.001}) {
    EXPECT_EQ(testing::serviceError([&] { waitTicks(bad); }), err::kIllegalFunctionCall) << bad;
  }
}

TEST(Timing, DelayShowsTheFrameThenWaitsOnTheClock) {
  VirtualClock clock;
  testing::FrameLog display(&clock);
  TextScreen screen;
  NumericState numeric;
  delaySeconds(1, screen, display, clock, numeric);
  ASSERT_EQ(display.frames.size(), 1u);
  EXPECT_EQ(display.frames[0].tick, 0u);
  EXPECT_EQ(clock.ticks(), 18u);
  // The clock runs on from the first delay: 18 ticks and one more make 19.
  delaySeconds(0.03, screen, display, clock, numeric);
  EXPECT_EQ(clock.ticks(), 19u);
}

TEST(Timing, APendingFaultIsRaisedAfterTheFirstTick) {
  VirtualClock clock;
  testing::FrameLog display;
  TextScreen screen;
  NumericState numeric;
  numeric.recordFault(err::kOverflow);
  EXPECT_EQ(testing::serviceError([&] { delaySeconds(1, screen, display, clock, numeric); }),
            err::kOverflow);
  // One tick has passed and not 18, so the fault is raised inside the wait.
  EXPECT_EQ(clock.ticks(), 1u);
  EXPECT_EQ(numeric.pending(), 0);
}

}  // namespace
}  // namespace intro
