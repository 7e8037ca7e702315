// A demo main module: it takes over the intro's screen and terminal, shows in a window
// of its own what it received, waits for a key (a key typed during the intro is taken at
// once) and ends by giving the user's terminal back as it was before the intro.

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "host/environment.h"
#include "host/module_exec.h"
#include "intro/hand_over_image.h"
#include "runtime/clock.h"
#include "runtime/fatal_report.h"
#include "runtime/runtime.h"
#include "terminal/terminal.h"
#include "terminal/terminal_display.h"
#include "values_window.h"

namespace {

using namespace intro;

constexpr int kExitFailure = 1;

void complain(const std::string& message) {
  static_cast<void>(writeAll(STDERR_FILENO, "MAIN.TBC: " + message + "\n"));
}

// One key at a time, without echo, while the module waits; the settings in force
// before come back at the end.
class KeyReader {
 public:
  KeyReader() {
    if (tcgetattr(STDIN_FILENO, &before_) != 0) return;
    termios keys = before_;
    keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    changed_ = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
  }
  ~KeyReader() { restore(); }
  // Must come before the terminal is given back, which puts the user's settings last.
  void restore() {
    if (changed_) tcsetattr(STDIN_FILENO, TCSANOW, &before_);
    changed_ = false;
  }
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  // The next byte, or nothing at the end of the input.
  std::optional<unsigned char> next() {
    unsigned char key = 0;
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, &key, 1);
      if (n == 1) return key;
      if (n < 0 && errno == EINTR) continue;
      return std::nullopt;
    }
  }

 private:
  termios before_{};
  bool changed_ = false;
};

struct Screen {
  std::unique_ptr<TerminalSession> session;
  std::unique_ptr<Display> display;
};

Screen takeOver(const HandOverImage& image) {
  Screen s;
  if (image.terminal.headless || ::isatty(STDOUT_FILENO) != 1) {
    s.display = std::make_unique<HeadlessDisplay>();
    return s;
  }
  s.session = std::make_unique<TerminalSession>(
      STDOUT_FILENO, TerminalSession::HandedOn{startUpSettingsOf(image.terminal)});
  TerminalCaps caps;
  caps.depth = isMonochrome(image.screen.kind)
                   ? ColorDepth::monochrome
                   : chooseColorDepth(std::nullopt, processEnvironment());
  applyTerminalSize(caps, s.session->size());
  s.display = std::make_unique<TerminalDisplay>(*s.session, caps);
  return s;
}

// The end of the run: the terminal as the user had it before the intro.
void giveBack(KeyReader& keys, Screen& screen) {
  keys.restore();
  if (screen.session) screen.session->restore();
}

int run(const HandOverImage& image) {
  KeyReader keys;  // before the terminal is adopted, so a stop and continue keeps it
  Screen screen = takeOver(image);
  VirtualClock clock;
  Runtime rt(TextScreen(image.screen), clock, *screen.display);
  std::optional<unsigned char> key;
  try {
    demo::drawReceivedWindow(rt, image);
    rt.present(FrameKind::beforeWait);
    key = keys.next();
    demo::showKey(rt, key);
    rt.present(FrameKind::final);
  } catch (const FatalError& fatal) {
    giveBack(keys, screen);
    complain(fatalErrorReportText(fatal.error));
    return kExitFailure;
  }
  giveBack(keys, screen);
  if (!writeAll(STDOUT_FILENO, demo::summaryLine(image, key))) return kExitFailure;
  return 0;
}

}  // namespace

int main() {
  const Result<std::vector<std::uint8_t>> read = readHandOverImage();
  if (!read) {
    complain("no hand-over image on descriptor 3 (" + read.failure().what +
             "); start me through the intro");
    return kExitFailure;
  }
  const ImageParse parsed = parseHandOverImage(*read);
  if (!parsed.image) {
    complain("the hand-over image is unusable: " + std::string(parsed.problem));
    return kExitFailure;
  }
  return run(*parsed.image);
}
