#pragma once
// The time-of-day tick counter: 1193180/65536 ticks a second. Only its changes matter.

#include <cstdint>

namespace intro {

inline constexpr double kTicksPerSecond = 1193180.0 / 65536.0;  // 18.20648193359375

class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual std::uint32_t ticks() = 0;
  // Returns once ticks() differs from `seen`; sleeps meanwhile, never spins.
  virtual void waitForTickChange(std::uint32_t seen) = 0;
};

// A clock in which time passes only by waiting: each wait moves to the next tick at once.
// Used for --instant runs and by tests, which can read how many ticks went by.
class VirtualClock final : public TickClock {
 public:
  std::uint32_t ticks() override { return ticks_; }
  void waitForTickChange(std::uint32_t seen) override {
    if (ticks_ == seen) ++ticks_;
  }
  // Seconds since the start, on the tick grid.
  double seconds() const { return ticks_ / kTicksPerSecond; }

 private:
  std::uint32_t ticks_ = 0;
};

}  // namespace intro
