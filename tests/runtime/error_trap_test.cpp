/*
 * Takes an ErrorTrap through its states: unarmed, armed, handler active and resumed. An error that
 * can be trapped throws TrappedError, any other FatalError with its number and position.
 */
#include "runtime/error_trap.h"

#include <gtest/gtest.h>

namespace intro {
namespace {

TEST(ErrorTrap, TrapsBelow256WhileArmedAndNotActive) {
  ErrorTrap trap;
  EXPECT_THROW(trap.raiseError(5, 1), FatalError);  // no handler
  trap.armErrorTrap(TrapHandler::probeCountDown);
  EXPECT_THROW(trap.raiseError(258, 2), FatalError);
  EXPECT_THROW(trap.raiseError(5, 3), TrappedError);
  EXPECT_TRUE(trap.handlerActive());
  EXPECT_EQ(trap.lastError(), 5);
  try {
    trap.raiseError(6, 4);  // raised inside the handler
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.error, (RunError{6, 4}));
  }
}

TEST(ErrorTrap, ResumeAndDisarmRules) {
  ErrorTrap trap;
  trap.armErrorTrap(TrapHandler::probeCountDown);
  try {
    trap.resumeFailed(7);
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.error.number, err::kResumeWithoutError);
  }
  EXPECT_THROW(trap.raiseError(5, 1), TrappedError);
  // With a handler active this returns normally and clears the error. The trap stays armed, as
  // error 53 below is trapped without arming again.
  trap.resumeFailed(8);
  EXPECT_FALSE(trap.handlerActive());
  EXPECT_EQ(trap.lastError(), 0);

  EXPECT_THROW(trap.raiseError(53, 1), TrappedError);
  try {
    trap.disarmErrorTrap(9);  // while the handler is active: the error ends the program
    FAIL();
  } catch (const FatalError& e) {
    // The number is that of the trapped error, but the position is the disarm's 9, not the 1 where
    // 53 was raised.
    EXPECT_EQ(e.error, (RunError{53, 9}));
  }
}

}  // namespace
}  // namespace intro
