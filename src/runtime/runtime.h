#pragma once
// The run-time a program runs on: its screen, error trap and numeric state, and the
// clock and display it was given. Program steps run through step(), which turns a
// service failure into a raised error carrying the step's code position.

#include <new>
#include <utility>

#include "runtime/clock.h"
#include "runtime/display.h"
#include "runtime/error_trap.h"
#include "runtime/numeric.h"
#include "runtime/text_screen.h"
#include "runtime/timing.h"

namespace intro {

class Runtime {
 public:
  Runtime(StartUpDisplay start, TickClock& clock, Display& display)
      : screen(start), clock_(clock), display_(display) {}
  // For a module that takes over from the program before it: it goes on drawing on that
  // program's screen.
  Runtime(const TextScreen& adopted, TickClock& clock, Display& display)
      : screen(adopted), clock_(clock), display_(display) {}

  // Runs one program step: a failure inside it, or a floating-point fault left pending
  // at its end, is raised with `position`.
  template <class F>
  decltype(auto) step(CodePosition position, F&& body) {
    try {
      if constexpr (std::is_void_v<decltype(body())>) {
        std::forward<F>(body)();
        numeric.stepCheck();
      } else {
        decltype(auto) result = std::forward<F>(body)();
        numeric.stepCheck();
        return result;
      }
    } catch (const ServiceFailure& failure) {
      trap.raiseError(failure.number, position);
    } catch (const std::bad_alloc&) {
      trap.raiseError(err::kOutOfStringSpace, position);
    }
  }

  void delaySeconds(double seconds) {
    intro::delaySeconds(seconds, screen, display_, clock_, numeric);
  }
  void present(FrameKind kind) { display_.present(screen, kind); }
  TickClock& clock() { return clock_; }

  TextScreen screen;
  ErrorTrap trap;
  NumericState numeric;

 private:
  TickClock& clock_;
  Display& display_;
};

}  // namespace intro
