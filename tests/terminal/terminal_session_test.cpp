/*
 * Tests terminal output against a plain pipe in place of a terminal. A pipe makes the terminal
 * queries fail with ENOTTY, yet it keeps the bytes the session writes, so the test can read them
 * back and compare them. Closing the read end gives the opposite case, a sink whose writes must
 * fail.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "render/terminal_controls.h"
#include "terminal/byte_sink.h"
#include "terminal/terminal.h"

namespace intro {
namespace {

struct Pipe {
  // -1 marks an end as closed. A test that closes an end itself has to set this, or the destructor
  // would close the same number again.
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  std::string drain() const {
    std::string out;
    char buffer[256];
    ssize_t n;
    // read returns 0 only once no write end is open, so close the write end first or this loop
    // blocks for good.
    while ((n = ::read(read, buffer, sizeof buffer)) > 0)
      out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }
};

// Output that is no terminal has no settings and no size; the session says why instead
// of pretending, and still writes its sequences there.
TEST(TerminalSession, NoTerminalHasNoSettingsAndNoSize) {
  Pipe pipe;
  {
    TerminalSession session(pipe.write, TerminalControls::vt100);
    ASSERT_FALSE(session.savedSettings().ok());
    EXPECT_EQ(session.savedSettings().failure().errnoValue, ENOTTY);
    EXPECT_NE(session.savedSettings().failure().what.find("cannot read the terminal's settings"),
              std::string::npos);
    EXPECT_FALSE(session.size().has_value());
    // The restore is asked for here and the session ends just after; the comparison below allows
    // one restore sequence in all, not two.
    session.restore();
  }
  ::close(pipe.write);
  pipe.write = -1;
  EXPECT_EQ(pipe.drain(),
            enterSequence(TerminalControls::vt100) + restoreSequence(TerminalControls::vt100));
}

TEST(FdSink, AWriteToAVanishedReaderFailsWithItsReasonAndStaysFailed) {
  Pipe pipe;
  ::close(pipe.read);
  pipe.read = -1;
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  FdSink sink(pipe.write);
  const Result<void> first = sink.write("frame");
  // The reader is still gone, so the second write has to give the same reason as the first.
  const Result<void> second = sink.write("next frame");
  ::signal(SIGPIPE, previous);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.failure().errnoValue, EPIPE);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.failure().errnoValue, EPIPE);
}

}  // namespace
}  // namespace intro
