/*
 * Checks that Runtime::step turns a failure in its body into a FatalError carrying the step's
 * position, whether it was thrown or left pending.
 */
#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include "support/runtime_fakes.h"

namespace intro {
namespace {

TEST(Runtime, StepAddsItsPositionAndRaisesPendingFaultsAtItsEnd) {
  testing::RuntimeWorld w;
  Runtime& rt = w.rt;
  EXPECT_EQ(testing::fatalError([&] { rt.step(0x1234, [&] { rt.screen.locate(26, 1); }); }),
            (RunError{5, 0x1234}));
  bool ranToEnd = false;
  EXPECT_EQ(testing::fatalError([&] {
              rt.step(0x99, [&] {
                // The overflow is only recorded here, so the body goes on and error 6 surfaces
                // when the step ends.
                rt.numeric.toFloat32(1e300);
                ranToEnd = true;
              });
            }),
            (RunError{6, 0x99}));
  EXPECT_TRUE(ranToEnd);
}

}  // namespace
}  // namespace intro
