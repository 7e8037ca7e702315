#include "terminal/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "terminal/part_files.h"

namespace intro {
namespace {

// A sequence kept where a signal handler can write it: no allocation, no destructor.
struct SignalBytes {
  char bytes[128]{};
  std::size_t size = 0;

  void set(std::string_view from) {
    size = std::min(from.size(), sizeof bytes);
    std::memcpy(bytes, from.data(), size);
  }
  std::string_view view() const { return {bytes, size}; }
};

// What the signal handlers need, kept where async-signal-safe code can reach it.
struct SignalState {
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  int fd = -1;
  SignalBytes enter;
  SignalBytes leave;
  termios settings{};
  termios quiet{};
  int haveSettings = 0;
};
SignalState gSignal;

Result<termios> settingsOf(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) {
    return Failure::ofErrno(errno, "cannot read the terminal's settings");
  }
  return settings;
}

// SIGQUIT too: Ctrl-\ comes from the keyboard like Ctrl-C, and its core dump is no
// reason to leave the terminal broken.
constexpr int kRestoreSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kAllSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::size_t kSignalCount = std::size(kAllSignals);

// The dispositions found at start, given back when the session ends (and so inherited
// by the main module as the intro found them).
struct OriginalHandlers {
  struct sigaction action[kSignalCount] {};
  bool taken[kSignalCount]{};
};
OriginalHandlers gOriginal;

std::size_t signalIndex(int sig) {
  std::size_t i = 0;
  while (i < kSignalCount && kAllSignals[i] != sig) ++i;
  return i;
}

void writeRaw(std::string_view bytes) {
  [[maybe_unused]] const ssize_t n = ::write(gSignal.fd, bytes.data(), bytes.size());
}

void restoreFromSignal(int sig) {
  // A file half written is no recording: it goes, whatever the terminal's state.
  removePartFilesFromSignal();
  if (gSignal.armed) {
    gSignal.armed = 0;
    if (gSignal.haveSettings) tcsetattr(gSignal.fd, TCSANOW, &gSignal.settings);
    tcflush(gSignal.fd, TCIFLUSH);
    // Best effort: a signal handler may write, not loop forever on a stuck terminal.
    writeRaw(gSignal.leave.view());
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void install(int sig, void (*handler)(int));

// Ctrl-Z: give the terminal back, stop for real, and take it again on `fg`. The stop
// happens inside the handler (SIGTSTP unblocked, default action), so the code after
// raise() runs once the shell continues us.
void stopFromSignal(int) {
  const int saved = errno;
  const bool owned = gSignal.armed != 0;
  if (owned) {
    if (gSignal.haveSettings) tcsetattr(gSignal.fd, TCSANOW, &gSignal.settings);
    writeRaw(gSignal.leave.view());
  }
  signal(SIGTSTP, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(SIGTSTP);
  // Continued.
  install(SIGTSTP, stopFromSignal);
  if (owned) {
    if (gSignal.haveSettings) tcsetattr(gSignal.fd, TCSANOW, &gSignal.quiet);
    writeRaw(gSignal.enter.view());
  }
  gSignal.continued = 1;
  errno = saved;
}

void noteContinued(int) {
  gSignal.continued = 1;
}
void noteResized(int) {
  gSignal.resized = 1;
}

void install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int other : kAllSignals) sigaddset(&action.sa_mask, other);
  // A wait sleeping through a signal goes on sleeping; no system call fails with EINTR.
  action.sa_flags = SA_RESTART;
  const std::size_t i = signalIndex(sig);
  if (gOriginal.taken[i]) {
    sigaction(sig, &action, nullptr);
    return;
  }
  struct sigaction found {};
  sigaction(sig, nullptr, &found);
  // A signal ignored at start (nohup, a background job of a shell without job control)
  // stays ignored: it was not meant for this program.
  if (found.sa_handler == SIG_IGN) return;
  sigaction(sig, &action, &gOriginal.action[i]);
  gOriginal.taken[i] = true;
}

void installHandlers() {
  for (int sig : kRestoreSignals) install(sig, restoreFromSignal);
  install(SIGTSTP, stopFromSignal);
  install(SIGCONT, noteContinued);
  install(SIGWINCH, noteResized);
}

void originalHandlers() {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (!gOriginal.taken[i]) continue;
    sigaction(kAllSignals[i], &gOriginal.action[i], nullptr);
    gOriginal.taken[i] = false;
  }
}

// Holds the session's signals back while the terminal is half given back; they act,
// by the dispositions then in force, when the hold ends.
class SignalHold {
 public:
  SignalHold() {
    sigset_t hold;
    sigemptyset(&hold);
    for (int sig : kAllSignals) sigaddset(&hold, sig);
    sigprocmask(SIG_BLOCK, &hold, &previous_);
  }
  ~SignalHold() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace

void TerminalSession::send(std::string_view bytes) const {
  // A terminal that takes nothing any more has nobody to tell; the display finds out
  // through its own writes.
  static_cast<void>(writeAll(fd_, bytes));
}

bool TerminalSession::takeResized() {
  if (!gSignal.resized) return false;
  gSignal.resized = 0;
  return true;
}

bool TerminalSession::takeContinued() {
  if (!gSignal.continued) return false;
  gSignal.continued = 0;
  return true;
}

TerminalSession::TerminalSession(int fd, TerminalControls controls, std::string_view leaveFirst)
    : fd_(fd), controls_(controls), saved_(settingsOf(fd)) {
  gSignal.fd = fd_;
  gSignal.enter.set(enterSequence(controls_));
  gSignal.leave.set(std::string(leaveFirst) + restoreSequence(controls_));
  gSignal.haveSettings = saved_ ? 1 : 0;
  if (saved_) {
    gSignal.settings = *saved_;
    gSignal.quiet = *saved_;
    gSignal.quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
  }
  installHandlers();
  gSignal.armed = 1;
  active_ = true;
  if (saved_) tcsetattr(fd_, TCSANOW, &gSignal.quiet);
  send(gSignal.enter.view());
}

TerminalSession::TerminalSession(int fd, HandedOn handedOn)
    : fd_(fd), saved_(Failure{"the program before handed on no terminal settings", 0}) {
  if (handedOn.startUpSettings) saved_ = *handedOn.startUpSettings;
  // After a stop the terminal is taken again with the settings in force now.
  const Result<termios> now = settingsOf(fd_);
  gSignal.fd = fd_;
  gSignal.enter.set(enterSequence(controls_));
  gSignal.leave.set(restoreSequence(controls_));
  gSignal.haveSettings = saved_ ? 1 : 0;
  if (saved_) gSignal.settings = *saved_;
  if (now) {
    gSignal.quiet = *now;
  } else if (saved_) {
    gSignal.quiet = *saved_;
  }
  installHandlers();
  gSignal.armed = 1;
  active_ = true;
}

TerminalSession::~TerminalSession() {
  restore();
}

void TerminalSession::restore() {
  if (!active_) return;
  active_ = false;
  // Still armed while the bytes go out: a signal meanwhile gives the terminal back itself.
  send(gSignal.leave.view());
  // Disarmed and not yet restored, a signal would end the program with echo off.
  const SignalHold hold;
  gSignal.armed = 0;
  // TCSANOW: a terminal that has stopped taking output must not keep the program here.
  if (saved_) tcsetattr(fd_, TCSANOW, &*saved_);
  // Typed with echo off, for a main module that will not come: the shell must not run it.
  tcflush(fd_, TCIFLUSH);
  originalHandlers();
}

void TerminalSession::release() {
  const SignalHold hold;
  active_ = false;
  gSignal.armed = 0;
  originalHandlers();
}

void TerminalSession::onNormalScreen(const std::function<void()>& write) const {
  if (!active_) {
    write();
    return;
  }
  send(toNormalScreenSequence(controls_));
  write();
  send(backFromNormalScreenSequence(controls_));
}

std::optional<TerminalSession::Size> TerminalSession::size() const {
  return terminalSize(fd_);
}

std::optional<TerminalSession::Size> terminalSize(int fd) {
  winsize ws{};
  // A pseudo-terminal nobody gave a size, or a serial line, tells 0.
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  return TerminalSession::Size{ws.ws_row, ws.ws_col};
}

}  // namespace intro
