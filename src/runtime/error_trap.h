#pragma once
// The program-level error trap. A failing service throws ServiceFailure; the program
// step that called it hands the number to ErrorTrap::raise together with its own code
// position. The trap either sends execution to its handler (TrappedError, caught where
// the handler lives) or ends the program (FatalError, caught by the one place that
// writes the fatal error report).

#include <optional>

#include "runtime/run_error.h"

namespace intro {

// The places in the program at which a handler can continue.
enum class TrapHandler { probeCountDown };

struct TrappedError : std::exception {
  TrappedError(TrapHandler h, ErrorNumber n) : handler(h), number(n) {}
  const char* what() const noexcept override { return "trapped run-time error"; }
  TrapHandler handler;
  ErrorNumber number;
};

class ErrorTrap {
 public:
  void armErrorTrap(TrapHandler handler) { handler_ = handler; }
  // Ends the program with lastError when the handler is still active.
  void disarmErrorTrap(CodePosition position);
  // No handler from now on, without the check of disarmErrorTrap: for a run-time step
  // after which every error is fatal, whatever the program had armed.
  void dropHandler() { handler_.reset(); }
  // Never returns: throws TrappedError or FatalError.
  [[noreturn]] void raiseError(ErrorNumber n, CodePosition position);
  // Error 20, always fatal, when no handler is active.
  void resumeFailed(CodePosition position);

  std::optional<TrapHandler> handler() const { return handler_; }
  bool handlerActive() const { return handlerActive_; }
  ErrorNumber lastError() const { return lastError_; }

 private:
  std::optional<TrapHandler> handler_;
  bool handlerActive_ = false;
  ErrorNumber lastError_ = 0;
};

}  // namespace intro
