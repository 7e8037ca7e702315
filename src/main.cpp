// intro: plays the magazine's title screen on this terminal and starts its main module.
// Everything here is wiring: the options pick the platform pieces, the model does the rest.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "intro/program_sequence.h"
#include "platform/command_line.h"
#include "platform/environment.h"
#include "platform/machine.h"
#include "platform/module_exec.h"
#include "platform/posix_clock.h"
#include "platform/posix_file_system.h"
#include "platform/terminal.h"
#include "platform/terminal_display.h"
#include "runtime/fatal_report.h"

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
         "  --headless          draw nothing (the default when output is not a terminal)\n"
         "  --instant           waits take no real time; the clock still counts ticks\n"
         "  --screenshot FILE   save the final screen: FILE.bin (4000 bytes of character\n"
         "                      and attribute) or FILE.txt (UTF-8 text)\n"
         "  --no-handover       stop where the main module would start\n"
         "  --help, --version\n"
         "\n"
         "Exit status: 0 when the intro ran to its end, 1 on a run-time error (reported\n"
         "on standard error too) or a start-up refusal, 2 on a bad command line.\n";
}

std::string trimmedReport(RunError error) {
  std::string text = fatalErrorReportText(error);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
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

  std::unique_ptr<TerminalSession> session;
  std::unique_ptr<Display> screenDisplay;
  TerminalDisplay* terminalDisplay = nullptr;
  if (headless) {
    screenDisplay = std::make_unique<HeadlessDisplay>();
  } else {
    session = std::make_unique<TerminalSession>(STDOUT_FILENO);
    TerminalCaps caps;
    // A monochrome display shows no colour, whatever the terminal could do.
    caps.depth = isMonochrome(kind) ? ColorDepth::monochrome : chooseColorDepth(options.colors, env);
    applyTerminalSize(caps, session->size());
    auto terminal = std::make_unique<TerminalDisplay>(*session, caps);
    terminalDisplay = terminal.get();
    realClock.onInterrupt([terminalDisplay] { terminalDisplay->refresh(); });
    screenDisplay = std::move(terminal);
  }
  std::optional<ScreenshotDisplay> screenshot;
  Display* display = screenDisplay.get();
  if (options.screenshot) display = &screenshot.emplace(*screenDisplay, *options.screenshot);

  Runtime rt(defaultStartUp(kind), clock, *display);
  PosixFileSystem files;
  // --no-handover checks and prepares the module as for a start, then stops before it.
  ExecModuleStarter starter(options.noHandover ? StartMode::checkOnly : StartMode::exec,
                            session.get());
  IntroPorts ports{files, starter, static_cast<std::uint8_t>(equipmentDisplayBits(kind) << 4)};
  const IntroOutcome outcome = runIntro(rt, ports);

  // Giving the display back is the end of every run that does not hand over.
  if (session) session->restore();
  int status = 0;
  if (terminalDisplay && terminalDisplay->clipped()) {
    printErr("the terminal was smaller than 80x25; the screen was cut to fit");
  }
  if (screenshot && !screenshot->error().empty()) {
    printErr("cannot write screenshot " + screenshot->error());
    status = kExitFailure;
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
