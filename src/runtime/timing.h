#pragma once
// Timed waits counted in tick changes of the platform clock.

#include <cstdint>

#include "runtime/clock.h"
#include "runtime/display.h"
#include "runtime/numeric.h"

namespace intro {

// Tick changes that a wait of `seconds` waits for; error 5 outside 0..86400.
std::uint32_t waitTicks(double seconds);

// Shows what was drawn, then waits for the ticks. Nothing ends a wait early.
void delaySeconds(double seconds, const TextScreen& screen, Display& display, TickClock& clock,
                  NumericState& numeric);

}  // namespace intro
