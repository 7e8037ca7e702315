/*
 * Checks against a virtual clock and a frame log that Runtime::step reports both thrown and
 * pending errors as a FatalError with its position.
 */
#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace intro {
namespace {

TEST(Runtime, StepAddsItsPositionAndRaisesPendingFaultsAtItsEnd) {
  VirtualClock clock;
  testing::FrameLog display;
  Runtime rt(defaultStartUp(DisplayKind::vga), clock, display);
  try {
    rt.step(0x1234, [&] { rt.screen.locate(26, 1); });
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.error, (RunError{5, 0x1234}));
  }
  bool ranToEnd = false;
  try {
    rt.step(0x99, [&] {
      rt.numeric.toFloat32(1e300);
      ranToEnd = true;
    });
    FAIL();
  } catch (const FatalError& e) {
    // Shows that the overflow did not cut the body short; it was raised after the last statement.
    EXPECT_TRUE(ranToEnd);
    EXPECT_EQ(e.error, (RunError{6, 0x99}));
  }
}

}  // namespace
}  // namespace intro
