/*
 * Narrows doubles under two error regimes. The integer functions throw at once, while toFloat32
 * records its fault and returns a usable substitute, which lets the step go on until stepCheck
 * throws.
 */
#include "runtime/numeric.h"

#include <cmath>
#include <limits>

namespace intro {

double roundHalfEven(double value) {
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1.0;
  // For -2.5 the floor is -3 and fmod gives -1, so the odd floor moves up to -2.
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

namespace {
template <class Int>
Int convert(double value) {
  if (std::isnan(value)) fail(err::kIllegalFunctionCall);
  const double rounded = roundHalfEven(value);
  // The range applies to the rounded value: for 16 bits 32767.4 passes as 32767, but 32767.5 ties
  // to 32768 and overflows. Casting an out-of-range double is undefined, so this check must come
  // first.
  if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
    fail(err::kOverflow);
  }
  return static_cast<Int>(rounded);
}
}  // namespace

std::int16_t toInt16(double value) {
  return convert<std::int16_t>(value);
}
std::uint32_t toUint32(double value) {
  return convert<std::uint32_t>(value);
}

std::int16_t addInt16(std::int16_t a, std::int16_t b) {
  const int sum = a + b;
  if (sum < std::numeric_limits<std::int16_t>::min() ||
      sum > std::numeric_limits<std::int16_t>::max()) {
    fail(err::kOverflow);
  }
  return static_cast<std::int16_t>(sum);
}

float NumericState::toFloat32(double value) {
  if (std::isnan(value)) {
    recordFault(err::kIllegalFunctionCall);
    return 0.0f;
  }
  // An infinite input is no fault here and stays infinite.
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
    recordFault(err::kOverflow);
    return value > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
  }
  return static_cast<float>(value);
}

void NumericState::stepCheck() {
  if (pending_ == 0) return;
  const ErrorNumber n = pending_;
  pending_ = 0;
  fail(n);
}

}  // namespace intro
