#pragma once
// Numeric conventions: every conversion to an integer rounds to nearest, ties to even;
// results outside the target range are error 6, NaN is error 5. Floating-point faults in
// a step are recorded and raised only by the stepCheck at the end of that step.

#include <cstdint>

#include "runtime/run_error.h"

namespace intro {

// Nearest integer, an exact half to the even neighbour: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
double roundHalfEven(double value);

// Raise ServiceFailure 6 when out of range, 5 for NaN.
std::int16_t toInt16(double value);
std::uint32_t toUint32(double value);

// 16-bit integer arithmetic with overflow as error 6.
std::int16_t addInt16(std::int16_t a, std::int16_t b);

// The floating-point fault waiting for the end of the current step.
class NumericState {
 public:
  // Stores `value` in a 32-bit float variable; an overflow to infinity is recorded as
  // pending error 6, an invalid result (NaN from non-NaN) as error 5.
  float toFloat32(double value);
  void recordFault(ErrorNumber n) {
    if (pending_ == 0) pending_ = n;
  }
  ErrorNumber pending() const { return pending_; }
  // Raises the pending error, if any, clearing it first.
  void stepCheck();

 private:
  ErrorNumber pending_ = 0;
};

}  // namespace intro
