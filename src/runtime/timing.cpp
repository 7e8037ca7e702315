/*
 * Turns a duration into a count of tick changes and blocks for that many, after presenting the
 * screen.
 */
#include "runtime/timing.h"

#include "runtime/run_error.h"

namespace intro {

std::uint32_t waitTicks(double seconds) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(seconds >= 0.0 && seconds <= 86400.0)) fail(err::kIllegalFunctionCall);
  return toUint32(seconds * kTicksPerSecond);
}

void delaySeconds(double seconds, const TextScreen& screen, Display& display, TickClock& clock,
                  NumericState& numeric) {
  std::uint32_t count = waitTicks(seconds);
  display.present(screen, FrameKind::beforeWait);
  while (count != 0) {
    clock.waitForTickChange(clock.ticks());
    --count;
    numeric.stepCheck();
  }
}

}  // namespace intro
