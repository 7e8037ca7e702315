#pragma once
// The PC's time-of-day tick counter derived from the monotonic clock: tick n begins
// n * 65536/1193180 s after the clock's origin.

#include <cstdint>
#include <functional>

#include "runtime/clock.h"

namespace intro {

class MonotonicTickClock final : public TickClock {
 public:
  std::uint32_t ticks() override;
  // Sleeps until the boundary of the tick after `seen` (absolute, so a signal or a late
  // wake-up never stretches the wait by more than the wake-up delay).
  void waitForTickChange(std::uint32_t seen) override;
  // Runs whenever a signal interrupts a wait, so a resize or a continue after a stop is
  // answered while the program sleeps.
  void onInterrupt(std::function<void()> handler) { onInterrupt_ = std::move(handler); }

 private:
  std::function<void()> onInterrupt_;
};

// Nanoseconds since the monotonic clock's origin, and their tick.
std::uint64_t monotonicNanoseconds();
std::uint64_t tickOfNanoseconds(std::uint64_t ns);
std::uint64_t nanosecondsOfTick(std::uint64_t tick);

}  // namespace intro
