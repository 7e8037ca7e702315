#pragma once
// The user's terminal while the program owns it: alternate screen, hidden cursor,
// autowrap off, echo off. Whatever way the program ends (normal end, fatal error,
// exception, SIGINT, SIGQUIT, SIGTERM, SIGHUP) the terminal is given back as it was found; while
// the program is stopped (Ctrl-Z) the user has it too.
//
// Typed keys are never read or echoed, and settings change with TCSANOW only, so
// type-ahead stays queued for a main module that takes the terminal over. A run that
// ends without handing over (restore(), a signal that ends the program) discards it: it
// was typed blind, and the shell must not run it.

#include <termios.h>

#include <functional>
#include <optional>
#include <string_view>

#include "render/terminal_controls.h"
#include "runtime/result.h"
#include "terminal/byte_sink.h"

namespace intro {

class TerminalSession {
 public:
  // Takes over the terminal on `fd`; a session exists only once, process-wide, because
  // the signal handlers must find it. The setup and restore sequences go straight to
  // `fd`, from a signal handler too. `controls` are the sequences the terminal knows
  // (render/terminal_controls.h): on a DEC terminal there is no alternate screen, so the
  // screen is cleared at the end.
  // `leaveFirst` goes out before the restore sequence: the way back from a character set
  // a frame cut off in the middle may have left on (the line-drawing set's rmacs).
  explicit TerminalSession(int fd, TerminalControls controls = TerminalControls::xterm,
                           std::string_view leaveFirst = {});
  // Takes over a terminal that the program before this one handed on without restoring
  // it (alternate screen, hidden cursor, autowrap and echo off) and writes nothing to it.
  // restore() gives back `startUpSettings`, the settings that program found; without
  // them the settings are left as they are.
  struct HandedOn {
    std::optional<termios> startUpSettings;
  };
  TerminalSession(int fd, HandedOn handedOn);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Clears the screen and leaves the alternate screen (so that where a terminal has none
  // the picture does not stay under the prompt), shows the cursor, turns autowrap and echo
  // back on, and discards what was typed and not read. Idempotent.
  void restore();
  // The next program takes the terminal as it is: the restore on exit is dropped and
  // the signal handlers go back to their defaults.
  void release();

  int fd() const { return fd_; }
  // The settings the terminal is given back with, or why there are none (tcgetattr
  // failed, or the program before did not hand them on): then the settings are left as
  // they are, echo too.
  const Result<termios>& savedSettings() const { return saved_; }
  // Runs `write` (which writes lines of text to the terminal) on the normal screen, where
  // the lines stay after the run, with autowrap on so that they are not cut; then takes
  // the alternate screen back as it was (its contents must be drawn again). Where the
  // terminal has no alternate screen, or the session is over, `write` just runs.
  void onNormalScreen(const std::function<void()>& write) const;

  // Terminal size in cells, both above 0; none where the terminal does not tell.
  struct Size {
    int rows = 0;
    int columns = 0;
  };
  std::optional<Size> size() const;

  // Whether the terminal was resized (SIGWINCH) or the program continued after a stop
  // (SIGTSTP then SIGCONT) since the last call: either way the screen must be redrawn.
  static bool takeResized();
  static bool takeContinued();

 private:
  void send(std::string_view bytes) const;

  int fd_;
  TerminalControls controls_ = TerminalControls::xterm;
  Result<termios> saved_;
  bool active_ = false;
};

// The size of the terminal on `fd` in cells; none where it does not tell.
std::optional<TerminalSession::Size> terminalSize(int fd);

}  // namespace intro
