/*
 * Checks how waits, number conversions and errors behave together in the runtime. A numeric fault
 * may be recorded first and raised later, by a delay after its first tick or by a step at its end.
 * An error then goes through the trap, which either hands it to a handler as a TrappedError or
 * ends the program with a FatalError carrying a number and a position. The last test checks how
 * such an error is worded and placed on the screen. Each test builds its own clock, screen and
 * trap, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fakes.h"
#include "runtime/error_trap.h"
#include "runtime/fatal_report.h"
#include "runtime/numeric.h"
#include "runtime/runtime.h"
#include "runtime/timing.h"

namespace intro {
namespace {

TEST(Timing, WaitTicksCountsTickChanges) {
  struct Case {
    double seconds;
    std::uint32_t ticks;
  };
  // The results fit rounding to the nearest tick at 1193180/65536, about 18.2065, ticks a second:
  // 0.0274 s is 0.4989 of a tick and gives 0, 0.0275 s is 0.5007 and gives 1.
  const Case cases[] = {{0, 0},    {0.02, 0}, {0.0274, 0},     {0.0275, 1},
                        {0.03, 1}, {1, 18},   {86400, 1573040}};
  for (const Case& c : cases) EXPECT_EQ(waitTicks(c.seconds), c.ticks) << c.seconds;
  // Both ends of the range, 0 and 86400, are accepted above; a thousandth of a second outside
  // either is an error.
  for (double bad : {-0.001, 86400.001}) {
    EXPECT_EQ(testing::serviceError([&] { waitTicks(bad); }), err::kIllegalFunctionCall) << bad;
  }
}

TEST(Timing, DelayShowsTheFrameThenWaitsOnTheClock) {
  VirtualClock clock;
  testing::RecordingDisplay display(&clock);
  TextScreen screen;
  NumericState numeric;
  delaySeconds(1, screen, display, clock, numeric);
  ASSERT_EQ(display.frames.size(), 1u);
  // Tick 0 shows that the frame went out before the wait and not after its 18 ticks.
  EXPECT_EQ(display.frames[0].tick, 0u);
  EXPECT_EQ(clock.ticks(), 18u);
  // 0.03 s rounds to one tick, which takes the clock from 18 to 19.
  delaySeconds(0.03, screen, display, clock, numeric);
  EXPECT_EQ(clock.ticks(), 19u);
}

TEST(Timing, APendingFaultIsRaisedAfterTheFirstTick) {
  VirtualClock clock;
  testing::RecordingDisplay display;
  TextScreen screen;
  NumericState numeric;
  numeric.recordFault(err::kOverflow);
  EXPECT_EQ(testing::serviceError([&] { delaySeconds(1, screen, display, clock, numeric); }),
            err::kOverflow);
  // The full second would take 18 ticks; the pending fault cuts the wait short after one.
  EXPECT_EQ(clock.ticks(), 1u);
  // Raising the fault also clears it, so the next check does not raise it a second time.
  EXPECT_EQ(numeric.pending(), 0);
}

TEST(Numeric, RoundsHalfToEvenAndRefusesOutOfRange) {
  struct Case {
    double value;
    std::int16_t result;
  };
  // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range is checked on the
  // rounded value: -32768.5 becomes -32768 and fits, while 32767.5 becomes 32768 and overflows.
  const Case cases[] = {{2.5, 2},  {3.5, 4},         {-2.5, -2},         {-3.5, -4}, {0.49, 0},
                        {1.51, 2}, {32767.4, 32767}, {-32768.5, -32768}, {12.0, 12}};
  for (const Case& c : cases) EXPECT_EQ(toInt16(c.value), c.result) << c.value;
  EXPECT_EQ(testing::serviceError([] { toInt16(32767.5); }), err::kOverflow);
  EXPECT_EQ(testing::serviceError([] { toInt16(-32769); }), err::kOverflow);
  EXPECT_EQ(testing::serviceError([] { toInt16(std::nan("")); }), err::kIllegalFunctionCall);
  EXPECT_EQ(testing::serviceError([] { addInt16(32767, 1); }), err::kOverflow);
  NumericState numeric;
  // 1e39 is beyond the largest float, about 3.4e38. Unlike toInt16, this conversion does not throw
  // but leaves the overflow pending.
  numeric.toFloat32(1e39);
  EXPECT_EQ(numeric.pending(), err::kOverflow);
}

TEST(ErrorTrap, TrapsBelow256WhileArmedAndNotActive) {
  ErrorTrap trap;
  EXPECT_THROW(trap.raiseError(5, 1), FatalError);  // no handler
  trap.armErrorTrap(TrapHandler::probeCountDown);
  // Even an armed trap does not catch number 258, and the handler stays inactive, since error 5 is
  // still trapped next.
  EXPECT_THROW(trap.raiseError(258, 2), FatalError);
  EXPECT_THROW(trap.raiseError(5, 3), TrappedError);
  EXPECT_TRUE(trap.handlerActive());
  EXPECT_EQ(trap.lastError(), 5);
  try {
    trap.raiseError(6, 4);  // raised inside the handler
    FAIL();
  } catch (const FatalError& e) {
    // The fatal error carries the new number and position, 6 at 4, and not the error being
    // handled.
    EXPECT_EQ(e.error, (RunError{6, 4}));
  }
}

TEST(ErrorTrap, ResumeAndDisarmRules) {
  ErrorTrap trap;
  trap.armErrorTrap(TrapHandler::probeCountDown);
  try {
    trap.resumeFailed(7);
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.error.number, err::kResumeWithoutError);
  }
  EXPECT_THROW(trap.raiseError(5, 1), TrappedError);
  // With a handler active the same call succeeds: it ends the handler and clears the last error.
  trap.resumeFailed(8);
  EXPECT_FALSE(trap.handlerActive());
  EXPECT_EQ(trap.lastError(), 0);

  // The trap is still armed after the resume, so this error is trapped without arming it again.
  EXPECT_THROW(trap.raiseError(53, 1), TrappedError);
  try {
    trap.disarmErrorTrap(9);  // while the handler is active: the error ends the program
    FAIL();
  } catch (const FatalError& e) {
    // The number is that of the trapped error, 53, but the position is that of the disarming, 9,
    // and not the 1 where the error arose.
    EXPECT_EQ(e.error, (RunError{53, 9}));
  }
  ErrorTrap other;
  other.armErrorTrap(TrapHandler::probeCountDown);
  EXPECT_THROW(other.raiseError(5, 1), TrappedError);
  try {
    // Reaching the end with the handler still active is an error of its own, and replaces the 5
    // that was trapped.
    other.reachEndOfProgram(10);
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.error.number, err::kNoResume);
  }
}

TEST(Runtime, StepAddsItsPositionAndRaisesPendingFaultsAtItsEnd) {
  VirtualClock clock;
  testing::RecordingDisplay display;
  Runtime rt(defaultStartUp(DisplayKind::vga), clock, display);
  try {
    rt.step(0x1234, [&] { rt.screen.locate(26, 1); });
    FAIL();
  } catch (const FatalError& e) {
    // The screen's error has no position of its own; the step supplies the 0x1234 it was called
    // with.
    EXPECT_EQ(e.error, (RunError{5, 0x1234}));
  }
  bool ranToEnd = false;
  try {
    rt.step(0x99, [&] {
      rt.numeric.toFloat32(1e300);
      // Set after the overflowing conversion, this proves that the body runs to its end before the
      // step raises the fault.
      ranToEnd = true;
    });
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_TRUE(ranToEnd);
    EXPECT_EQ(e.error, (RunError{6, 0x99}));
  }
}

TEST(FatalReport, TextAndPlacement) {
  EXPECT_EQ(fatalErrorReportText({53, 512}), "Error 53  at pgm-ctr: 512 ");
  // At 258 the position is left out, while the next case shows that a position of 0 is still
  // printed.
  EXPECT_EQ(fatalErrorReportText({258, 512}), "Error 258 ");
  EXPECT_EQ(fatalErrorReportText({9, 0}), "Error 9  at pgm-ctr: 0 ");

  TextScreen s;
  s.setScreenMode(0, 0, 0);
  s.setColors(15, 1);
  s.locate(24, 80);
  s.printText("x");  // pendingWrap: the report's line end scrolls twice
  writeFatalErrorReport(s, {53, 512});
  EXPECT_EQ(s.cursor().row, 24);
  // Attribute 0x07 shows that the report uses its own colours and not the 15 on 1 set above.
  EXPECT_EQ(s.cell(24, 1), (ScreenCell{'E', 0x07}));
  // The two scrolls carry the x from row 24 to row 22.
  EXPECT_EQ(s.cell(22, 80).character, 'x');
  EXPECT_EQ(s.cell(23, 5).attribute, 0x07);  // scrolled in with the report's colours
}

}  // namespace
}  // namespace intro
