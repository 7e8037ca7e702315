// intro: plays the magazine's title screen on this terminal and starts its main module.
// Everything here is wiring: the options pick the platform pieces, the model does the rest.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/asciicast.h"
#include "capture/png_output.h"
#include "capture/screenshot.h"
#include "host/command_line.h"
#include "host/environment.h"
#include "host/machine.h"
#include "host/module_exec.h"
#include "host/posix_file_system.h"
#include "intro/program_sequence.h"
#include "runtime/fatal_report.h"
#include "terminal/posix_clock.h"
#include "terminal/terminal.h"
#include "terminal/terminal_display.h"

namespace {

using namespace intro;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void printErr(const std::string& line) {
  const std::string text = "intro: " + line + "\n";
  writeAll(STDERR_FILENO, text);
}

std::string helpText() {
  return usageText() +
         "\n"
         "Plays the title screen of the magazine in the current directory (its article\n"
         "R2.ASC) and then starts its main module MAIN.TBC.\n"
         "\n"
         "  -C DIR              run as if started in DIR\n"
         "  --display KIND      the display adapter to emulate (default: vga; mda where\n"
         "                      NO_COLOR is set or the terminal has no colours)\n"
         "  --colors DEPTH      16, 256 or truecolor (default: from COLORTERM and TERM)\n"
         "  --headless          draw nothing on the terminal (the default when output is\n"
         "                      not a terminal)\n"
         "  --instant           waits take no real time; the clock still counts ticks\n"
         "  --screenshot FILE   save the final screen: FILE.bin (4000 bytes of character\n"
         "                      and attribute), FILE.ans (text with colours, for cat),\n"
         "                      FILE.html (a web page), FILE.png (720x400 pixels, as a\n"
         "                      VGA shows it) or any other name (UTF-8 text)\n"
         "  --font FILE         the PSF console font of a .png screenshot (default: the\n"
         "                      system's 8x16 VGA console fonts)\n"
         "  --record FILE       record the terminal output as an asciicast v2 file, with\n"
         "                      its real pace even under --instant; with --headless the\n"
         "                      frames go into the recording only\n"
         "  --no-handover       run every check of MAIN.TBC and stop where the main\n"
         "                      module would start\n"
         "  --help, --version\n"
         "\n"
         "Relative FILE names are taken in DIR when -C is given.\n"
         "\n"
         "Exit status: 0 when the intro ran to its end, 1 on a run-time error (reported\n"
         "on standard error too), a start-up refusal, or a screenshot or recording that\n"
         "could not be written, 2 on a bad command line.\n";
}

std::string trimmedReport(RunError error) {
  std::string text = fatalErrorReportText(error);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The glyphs of a .png screenshot, loaded before anything is drawn so that a missing
// font ends the run at once. Empty optional and a message when it cannot be had.
bool loadFontIfNeeded(const Options& options, std::optional<CodePageFont>& font) {
  if (!options.screenshot || screenshotFormatOf(*options.screenshot) != ScreenshotFormat::png) {
    return true;
  }
  FontLoad loaded = loadScreenshotFont(options.font);
  if (!loaded.font) printErr("cannot make a PNG screenshot: " + loaded.error);
  font = loaded.font;
  return font.has_value();
}

// Tells what of the screenshot and the recording could not be written, each failure once:
// at the final frame, because a main module takes the process over right after it and
// nothing of the intro runs then, and again at the end for what failed since.
class OutputFileReport final : public Display {
 public:
  OutputFileReport(Display& inner, const ScreenshotDisplay* screenshot,
                   const AsciicastRecorder* recorder)
      : inner_(inner), screenshot_(screenshot), recorder_(recorder) {}
  void present(const TextScreen& screen, FrameKind kind) override {
    inner_.present(screen, kind);
    if (kind == FrameKind::final) report();
  }
  // True when a file could not be written.
  bool report() {
    const bool shot = screenshot_ && tell("screenshot", screenshot_->error(), shotTold_);
    const bool record = recorder_ && tell("recording", recorder_->error(), recordTold_);
    return shot || record;
  }

 private:
  static bool tell(const char* what, const std::string& error, std::string& told) {
    if (error.empty()) return false;
    if (error != told) printErr(std::string("cannot write ") + what + " " + error);
    told = error;
    return true;
  }

  Display& inner_;
  const ScreenshotDisplay* screenshot_;
  const AsciicastRecorder* recorder_;
  std::string shotTold_, recordTold_;
};

// A recording keeps the time the intro saw: virtual under --instant, so that an instant
// recording still plays at the real pace.
SecondsSource recordingClock(bool instant, const VirtualClock& virtualClock) {
  if (instant) return [&virtualClock] { return virtualClock.seconds(); };
  const std::uint64_t start = monotonicNanoseconds();
  return [start] { return static_cast<double>(monotonicNanoseconds() - start) / 1e9; };
}

std::unique_ptr<AsciicastRecorder> openRecording(const std::string& path, const EnvLookup& env,
                                                 TerminalSession::Size size, SecondsSource clock,
                                                 ByteSink* terminal) {
  AsciicastHeader header;
  // The frames fill at most 80x25 cells, and a smaller terminal clips them.
  if (size.columns > 0) header.width = std::min(size.columns, TextScreen::kMaxColumns);
  if (size.rows > 0) header.height = std::min(size.rows, TextScreen::kRows);
  header.timestamp = static_cast<std::int64_t>(std::time(nullptr));
  for (const char* name : {"SHELL", "TERM"}) {
    if (const auto value = env(name)) header.env[name] = *value;
  }
  return std::make_unique<AsciicastRecorder>(path, header, std::move(clock), terminal);
}

int run(const Options& options) {
  if (options.directory && ::chdir(options.directory->c_str()) != 0) {
    printErr("cannot enter directory " + *options.directory + ": " + std::strerror(errno));
    return kExitFailure;
  }
  if (const auto refusal = startUpRefusal(probeMachine())) {
    writeAll(STDOUT_FILENO, *refusal);
    return kExitFailure;
  }

  const EnvLookup env = processEnvironment();
  const bool onTerminal = ::isatty(STDOUT_FILENO) == 1;
  const bool headless = options.headless || !onTerminal || terminalIsDumb(env);
  const DisplayKind kind = chooseDisplayKind(options.display, env, onTerminal);
  (void)cgaSnowCheck(env);

  VirtualClock virtualClock;
  MonotonicTickClock realClock;
  TickClock& clock = options.instant ? static_cast<TickClock&>(virtualClock) : realClock;

  // A monochrome display shows no colour, whatever the terminal could do; files and a
  // headless recording have no terminal to ask and take the exact palette.
  const ColorDepth fileDepth =
      isMonochrome(kind) ? ColorDepth::monochrome : options.colors.value_or(ColorDepth::truecolor);
  const ColorDepth depth =
      headless || isMonochrome(kind) ? fileDepth : chooseColorDepth(options.colors, env);
  std::optional<CodePageFont> font;
  if (!loadFontIfNeeded(options, font)) return kExitFailure;
  // Terminal bytes go to the terminal, through the recorder when there is one; a
  // headless recording renders into the recording alone.
  FdSink terminalOut(STDOUT_FILENO);
  std::unique_ptr<AsciicastRecorder> recorder;
  if (options.record) {
    recorder = openRecording(
        *options.record, env, headless ? TerminalSession::Size{} : terminalSize(STDOUT_FILENO),
        recordingClock(options.instant, virtualClock), headless ? nullptr : &terminalOut);
    if (!recorder->error().empty()) {
      printErr("cannot write recording " + recorder->error());
      return kExitFailure;
    }
  }
  ByteSink* out = headless ? nullptr : &terminalOut;
  if (recorder) out = recorder.get();

  std::unique_ptr<TerminalSession> session;
  std::unique_ptr<Display> screenDisplay;
  TerminalDisplay* terminalDisplay = nullptr;
  if (!out) {
    screenDisplay = std::make_unique<HeadlessDisplay>();
  } else {
    TerminalCaps caps;
    caps.depth = depth;
    caps.backColorErase = terminalErasesInColour(env);
    if (headless) {
      out->write(TerminalSession::enterSequence());
    } else {
      session = std::make_unique<TerminalSession>(STDOUT_FILENO, out);
      applyTerminalSize(caps, session->size());
    }
    auto terminal = std::make_unique<TerminalDisplay>(*out, session.get(), caps);
    terminalDisplay = terminal.get();
    realClock.onInterrupt([terminalDisplay] { terminalDisplay->refresh(); });
    screenDisplay = std::move(terminal);
  }
  Display* display = screenDisplay.get();
  std::optional<RecordingDisplay> recording;
  if (recorder) display = &recording.emplace(*display, *recorder);
  std::optional<ScreenshotDisplay> screenshot;
  if (options.screenshot) {
    const ScreenshotStyle style{fileDepth, font ? &*font : nullptr};
    display = &screenshot.emplace(*display, *options.screenshot, style);
  }
  OutputFileReport fileReport(*display, screenshot ? &*screenshot : nullptr, recorder.get());
  display = &fileReport;

  Runtime rt(defaultStartUp(kind), clock, *display);
  PosixFileSystem files;
  // --no-handover checks and prepares the module as for a start, then stops before it.
  ExecModuleStarter starter(options.noHandover ? StartMode::checkOnly : StartMode::exec,
                            session.get(),
                            terminalDisplay ? terminalDisplay->renderer().caps() : TerminalCaps{});
  IntroPorts ports{files, starter, static_cast<std::uint8_t>(equipmentDisplayBits(kind) << 4)};
  const IntroOutcome outcome = runIntro(rt, ports);

  // Giving the display back is the end of every run that does not hand over.
  if (session) session->restore();
  if (recorder && !session) recorder->write(TerminalSession::restoreSequence());
  int status = 0;
  if (recorder) recorder->finish();
  if (fileReport.report()) status = kExitFailure;
  if (terminalDisplay && terminalDisplay->clipped()) {
    printErr("the terminal was smaller than 80x25; the screen was cut to fit");
  }
  if (outcome.end == IntroOutcome::End::fatalError) {
    printErr(trimmedReport(outcome.error));
    status = kExitFailure;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A vanished reader shows up as a failed write, which the display handles.
  signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const ParsedCommandLine parsed = parseCommandLine(arguments);
  if (!parsed.error.empty()) {
    printErr(parsed.error);
    writeAll(STDERR_FILENO, usageText());
    return kExitUsage;
  }
  if (parsed.options.help) {
    writeAll(STDOUT_FILENO, helpText());
    return 0;
  }
  if (parsed.options.version) {
    writeAll(STDOUT_FILENO, "intro 1.0.0\n");
    return 0;
  }
  try {
    return run(parsed.options);
  } catch (const std::exception& e) {
    // The session's destructor has given the terminal back by now.
    printErr(std::string("internal error: ") + e.what());
    return kExitFailure;
  }
}
