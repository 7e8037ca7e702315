// The platform's result type, and writeAll, whose failures are the system's own.
#include "runtime/result.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "terminal/byte_sink.h"

namespace intro {
namespace {

// Both returns convert into the Result: an odd number gives a Failure, an even one its half, so
// half(8) holds 4 and half(7) holds "7 is odd".
Result<int> half(int n) {
  if (n % 2 != 0) return Failure{std::to_string(n) + " is odd"};
  return n / 2;
}

TEST(Result, HoldsTheValueOrTheFailure) {
  const Result<int> even = half(8);
  ASSERT_TRUE(even);
  EXPECT_EQ(*even, 4);
  const Result<int> odd = half(7);
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.failure().what, "7 is odd");
  EXPECT_EQ(odd.failure().errnoValue, 0) << "not the system's failure";
  EXPECT_TRUE(Result<void>());
  EXPECT_FALSE(Result<void>(Failure{"no"}));
}

TEST(Result, FailuresOfTheSystemCarryItsNumberAndMessage) {
  const Failure plain = Failure::ofErrno(ENOENT);
  EXPECT_EQ(plain.what, "No such file or directory");
  EXPECT_EQ(plain.errnoValue, ENOENT);
  // A subject given with the error number goes in front of the system's message, joined by a colon
  // and a space.
  EXPECT_EQ(Failure::ofErrno(ENOSPC, "shot.png").what, "shot.png: No space left on device");
}

TEST(WriteAll, ReportsTheSystemsReasonWhenTheBytesCannotGo) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The pipe's buffer takes this short text, so the write returns although nobody is reading yet.
  EXPECT_TRUE(writeAll(fds[1], std::string_view("all of it")));
  ::close(fds[0]);  // nobody reads any more; SIGPIPE is ignored by the program, and here
  // With the default action, writing to a pipe without a reader would kill the test process before
  // writeAll could return EPIPE.
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  const Result<void> gone = writeAll(fds[1], std::string_view("more"));
  ::signal(SIGPIPE, previous);
  ::close(fds[1]);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.failure().errnoValue, EPIPE);

  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  // Every write to /dev/full fails with ENOSPC; a system without that device skips from here,
  // after the pipe checks have already run.
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  const std::uint8_t bytes[] = {1, 2, 3};
  const Result<void> noSpace = writeAll(full, std::span<const std::uint8_t>(bytes));
  ::close(full);
  ASSERT_FALSE(noSpace);
  EXPECT_EQ(noSpace.failure().errnoValue, ENOSPC);
}

}  // namespace
}  // namespace intro
