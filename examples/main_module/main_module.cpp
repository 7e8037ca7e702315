// A demo main module: it takes over the intro's screen and terminal, shows in a window
// of its own what it received, waits for a key (a key typed during the intro is taken at
// once) and ends by giving the user's terminal back as it was before the intro.

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/machine.h"
#include "host/module_exec.h"
#include "main_module/key_names.h"
#include "main_module/values_window.h"
#include "runtime/clock.h"
#include "runtime/fatal_report.h"
#include "runtime/runtime.h"
#include "steps/hand_over_image.h"
#include "terminal/terminal.h"
#include "terminal/terminal_display.h"

namespace {

using namespace intro;

constexpr int kExitFailure = 1;

void complain(const std::string& message) {
  static_cast<void>(writeAll(STDERR_FILENO, "MAIN.TBC: " + message + "\n"));
}

// Stops, continues and resizes wait while it lives; `open` is the mask that lets them in.
struct HeldSignals {
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &open);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &open, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  sigset_t open{};
};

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

  // The next key, all of its bytes, or nothing at the end of the input. `redraw` brings
  // the screen up to date before every wait: after a stop and continue or a resize
  // (whose handlers restart a plain read) the wait ends and goes on after a redraw.
  // Those signals are held while the screen is drawn and let in only by the wait
  // itself, so none slips in between. The rest of a key's sequence is read byte by byte,
  // so that nothing of the next key is taken; only a broken sequence loses the byte that
  // broke it.
  std::optional<demo::Key> next(const std::function<void()>& redraw) {
    const HeldSignals held;
    std::vector<std::uint8_t> bytes;
    while (bytes.empty()) {
      redraw();
      pollfd in{STDIN_FILENO, POLLIN, 0};
      const int ready = ::ppoll(&in, 1, nullptr, &held.open);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return std::nullopt;
      const ByteRead got = readByte();
      if (got.end) return std::nullopt;
      if (got.byte) bytes.push_back(*got.byte);
    }
    for (;;) {
      if (std::optional<demo::Key> key = demo::decodeKey(bytes, true)) return key;
      const std::optional<std::uint8_t> byte = byteWithin(demo::kSequenceWaitMs);
      if (!byte) return demo::decodeKey(bytes, false);
      bytes.push_back(*byte);
    }
  }

 private:
  struct ByteRead {
    std::optional<std::uint8_t> byte;  // none: try again
    bool end = false;                  // the end of the input, or a failed read
  };
  static ByteRead readByte() {
    std::uint8_t byte = 0;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return {byte, false};
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return {};
    return {std::nullopt, true};
  }
  // The next byte if one arrives within `ms`; the held signals stay held meanwhile.
  static std::optional<std::uint8_t> byteWithin(int ms) {
    const timespec wait{0, static_cast<long>(ms) * 1000000L};
    for (;;) {
      pollfd in{STDIN_FILENO, POLLIN, 0};
      const int ready = ::ppoll(&in, 1, &wait, nullptr);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return std::nullopt;
      const ByteRead got = readByte();
      if (got.byte || got.end) return got.byte;
    }
  }

  termios before_{};
  bool changed_ = false;
};

struct Screen {
  std::unique_ptr<TerminalSession> session;
  std::unique_ptr<Display> display;
  demo::Visible visible;  // the part of the 80x25 screen the terminal shows
};

demo::Visible visiblePart(const TerminalSession& session) {
  demo::Visible visible;
  if (const std::optional<TerminalSession::Size> size = session.size()) {
    visible.rows = size->rows;
    visible.columns = size->columns;
  }
  return visible;
}

// The intro's way of drawing when the image tells it; an older intro's image does not,
// and then the environment decides by the intro's own rules.
TerminalCaps drawingCaps(const HandOverImage& image) {
  if (const auto told = drawingCapsOf(image.terminal)) return *told;
  const EnvLookup env = processEnvironment();
  TerminalCaps caps;
  caps.depth = isMonochrome(image.screen.kind) ? ColorDepth::monochrome
                                               : chooseColorDepth(std::nullopt, env);
  caps.backColorErase = terminalErasesInColour(env);
  return caps;
}

Screen takeOver(const HandOverImage& image) {
  Screen s;
  if (image.terminal.headless || ::isatty(STDOUT_FILENO) != 1) {
    s.display = std::make_unique<HeadlessDisplay>();
    return s;
  }
  s.session = std::make_unique<TerminalSession>(
      STDOUT_FILENO, TerminalSession::HandedOn{startUpSettingsOf(image.terminal)});
  TerminalCaps caps = drawingCaps(image);
  applyTerminalSize(caps, s.session->size());
  s.visible = visiblePart(*s.session);
  s.display = std::make_unique<TerminalDisplay>(*s.session, caps);
  return s;
}

// The end of the run: the terminal as the user had it before the intro.
void giveBack(KeyReader& keys, Screen& screen) {
  keys.restore();
  if (screen.session) screen.session->restore();
}

// Nothing is drawn where the intro ran headless (TERM=dumb), so a person at the keyboard
// is told in plain words what the module waits for.
void promptInPlainText() {
  if (::isatty(STDIN_FILENO) != 1) return;
  const int to = ::isatty(STDOUT_FILENO) == 1 ? STDOUT_FILENO : STDERR_FILENO;
  // Where even this cannot be written nobody is there to tell; the key is still taken.
  static_cast<void>(writeAll(to, "MAIN.TBC: " + std::string(demo::kPrompt) + "\n"));
}

int run(const HandOverImage& image) {
  KeyReader keys;  // before the terminal is adopted, so a stop and continue keeps it
  Screen screen = takeOver(image);
  VirtualClock clock;
  Runtime rt(TextScreen(image.screen), clock, *screen.display);
  std::optional<demo::Key> key;
  try {
    demo::drawReceivedWindow(rt, image);
    const TextScreen window = rt.screen;
    if (!screen.session) promptInPlainText();
    key = keys.next([&] {
      // The prompt goes where the terminal shows it; a resize may have moved that.
      if (screen.session) screen.visible = visiblePart(*screen.session);
      rt.screen = window;
      demo::showPrompt(rt, demo::kPrompt, screen.visible);
      rt.present(FrameKind::beforeWait);
    });
    rt.screen = window;
    demo::showPrompt(rt, demo::gotKeyText(key), screen.visible);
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
