/*
 * Turns the monotonic clock into tick numbers and sleeps from one tick to the next. Both
 * conversions work on 64-bit values through 128-bit products; the clock class cuts the tick to 32
 * bits only when handing it out or comparing it.
 */
#include "terminal/posix_clock.h"

#include <time.h>

#include <cerrno>

namespace intro {
namespace {
// One tick is 65536/1193180 s; keep the arithmetic exact in 128 bits.
__extension__ using Wide = unsigned __int128;
constexpr Wide kNsPerSecond = 1'000'000'000;
constexpr Wide kTicksNumerator = 1193180;
constexpr Wide kTicksDenominator = 65536;
}  // namespace

std::uint64_t monotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t tickOfNanoseconds(std::uint64_t ns) {
  // Multiplying first keeps the precision, but the product passes 64 bits after about 4.3 hours of
  // nanoseconds, hence Wide.
  return static_cast<std::uint64_t>(Wide{ns} * kTicksNumerator /
                                    (kTicksDenominator * kNsPerSecond));
}

std::uint64_t nanosecondsOfTick(std::uint64_t tick) {
  // Round up, so that the moment returned already lies in `tick`.
  const Wide scaled = Wide{tick} * kTicksDenominator * kNsPerSecond;
  // Tick 1 begins at 54925493.2 ns, so this gives 54925494; rounded down, the sleeper would wake
  // still in tick 0.
  return static_cast<std::uint64_t>((scaled + kTicksNumerator - 1) / kTicksNumerator);
}

std::uint32_t MonotonicTickClock::ticks() {
  return static_cast<std::uint32_t>(tickOfNanoseconds(monotonicNanoseconds()));
}

void MonotonicTickClock::waitForTickChange(std::uint32_t seen) {
  for (;;) {
    const std::uint64_t now = monotonicNanoseconds();
    const std::uint64_t tick = tickOfNanoseconds(now);
    if (static_cast<std::uint32_t>(tick) != seen) return;
    const std::uint64_t wake = nanosecondsOfTick(tick + 1);
    timespec until{};
    until.tv_sec = static_cast<time_t>(wake / 1'000'000'000u);
    until.tv_nsec = static_cast<long>(wake % 1'000'000'000u);
    const int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
    // After the callback the loop reads the clock again and sleeps only for what remains.
    if (rc == EINTR && onInterrupt_) onInterrupt_();
    if (rc != 0 && rc != EINTR) return;
  }
}

}  // namespace intro
