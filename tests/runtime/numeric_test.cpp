/*
 * Checks conversion to 16-bit integers and 32-bit floats, where integer faults are thrown at once
 * and a float overflow is only recorded.
 */
#include "runtime/numeric.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/runtime_fakes.h"

namespace intro {
namespace {

TEST(Numeric, RoundsHalfToEvenAndRefusesOutOfRange) {
  struct Case {
    double value;
    std::int16_t result;
  };
  const Case cases[] = {{2.5, 2},  {3.5, 4},         {-2.5, -2},         {-3.5, -4}, {0.49, 0},
                        {1.51, 2}, {32767.4, 32767}, {-32768.5, -32768}, {12.0, 12}};
  for (const Case& c : cases) EXPECT_EQ(toInt16(c.value), c.result) << c.value;
  // The range applies after rounding: 32767.5 becomes 32768 and overflows, while -32768.5 above
  // rounds to -32768 and fits.
  EXPECT_EQ(testing::serviceError([] { toInt16(32767.5); }), err::kOverflow);
  EXPECT_EQ(testing::serviceError([] { toInt16(-32769); }), err::kOverflow);
  EXPECT_EQ(testing::serviceError([] { toInt16(std::nan("")); }), err::kIllegalFunctionCall);
  EXPECT_EQ(testing::serviceError([] { addInt16(32767, 1); }), err::kOverflow);
  NumericState numeric;
  numeric.toFloat32(1e39);
  EXPECT_EQ(numeric.pending(), err::kOverflow);
}

}  // namespace
}  // namespace intro
