/*
 * Routes each run-time error either to the armed handler or to the end of the program. Raising
 * sets an active flag, so an error inside the handler is fatal until resumeFailed clears it.
 */
#include "runtime/error_trap.h"

namespace intro {

void ErrorTrap::disarmErrorTrap(CodePosition position) {
  handler_.reset();
  if (handlerActive_) throw FatalError(RunError{lastError_, position});
}

void ErrorTrap::raiseError(ErrorNumber n, CodePosition position) {
  lastError_ = n;
  // Number 258 is fatal even with a handler armed.
  if (n < 0 || n >= 256 || !handler_ || handlerActive_) {
    throw FatalError(RunError{n, position});
  }
  handlerActive_ = true;
  throw TrappedError(*handler_, n);
}

void ErrorTrap::resumeFailed(CodePosition position) {
  if (!handlerActive_) {
    lastError_ = err::kResumeWithoutError;
    throw FatalError(RunError{err::kResumeWithoutError, position});
  }
  handlerActive_ = false;
  lastError_ = 0;
}

}  // namespace intro
