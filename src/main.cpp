// intro: plays the magazine's title screen on this terminal and starts its main module.
// Only the sequence is here: the output stack picks the platform pieces from the options
// and the environment, the model does the rest.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/environment.h"
#include "host/machine.h"
#include "host/module_exec.h"
#include "host/posix_file_system.h"
#include "intro/program_sequence.h"
#include "output/output_stack.h"
#include "terminal/byte_sink.h"

namespace {

using namespace intro;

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
         "                      VGA shows it) or FILE.txt (UTF-8 text)\n"
         "  --font FILE         the PSF console font of a .png screenshot or a .gif\n"
         "                      recording (default: the system's 8x16 VGA console fonts)\n"
         "  --record FILE       FILE.cast: record the intro's 80x25 screen as an asciicast\n"
         "                      v2 file, with its real pace even under --instant, the\n"
         "                      final screen held 2 s before the restore; FILE.gif: the\n"
         "                      whole intro as a looping animated picture, drawn as\n"
         "                      FILE.png\n"
         "  --no-handover       run every check of MAIN.TBC and stop where the main\n"
         "                      module would start\n"
         "  --help, --version\n"
         "\n"
         "Relative FILE names are taken in DIR when -C is given. A FILE ending that names\n"
         "no format is a bad command line.\n"
         "\n"
         "Exit status: 0 when the intro ran to its end, 1 on a run-time error (reported\n"
         "on standard error too), a start-up refusal, or a screenshot or recording that\n"
         "could not be written, 2 on a bad command line.\n";
}

int run(const Options& options) {
  const std::string userDirectory = currentDirectory();
  if (options.directory && ::chdir(options.directory->c_str()) != 0) {
    printErr("cannot enter directory " + *options.directory + ": " + std::strerror(errno));
    return kExitFailure;
  }
  if (const auto refusal = startUpRefusal(probeMachine())) {
    writeAll(STDOUT_FILENO, *refusal);
    return kExitFailure;
  }
  const std::unique_ptr<OutputStack> output =
      OutputStack::open(options, processEnvironment(), userDirectory, printErr);
  if (!output) return kExitFailure;

  Runtime rt(defaultStartUp(output->kind()), output->clock(), *output);
  PosixFileSystem files;
  // --no-handover checks and prepares the module as for a start, then stops before it.
  ExecModuleStarter starter(options.noHandover ? StartMode::checkOnly : StartMode::exec,
                            output->session(), [&output] { return output->readyToHandOver(); });
  IntroPorts ports{files, starter,
                   static_cast<std::uint8_t>(equipmentDisplayBits(output->kind()) << 4)};
  return output->finish(runIntro(rt, ports));
}

}  // namespace

int main(int argc, char** argv) {
  // A vanished reader shows up as a failed write, which the display handles.
  signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const ParsedCommandLine parsed = parseCommandLine(arguments);
  std::string usageError = parsed.error;
  if (usageError.empty()) usageError = outputNameError(parsed.options);
  if (!usageError.empty()) {
    printErr(usageError);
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
