// intro: plays the magazine's title screen on this terminal and starts its main module.
// Only the sequence is here: the output stack picks the platform pieces from the options
// and the environment, the model does the rest.

#include <signal.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "disk_source/disk_source.h"
#include "host/directory.h"
#include "host/machine.h"
#include "host/module_exec.h"
#include "output/output_stack.h"
#include "setup/command_line.h"
#include "setup/message_lines.h"
#include "steps/program_sequence.h"
#include "terminal/byte_sink.h"

namespace {

using namespace intro;

constexpr int kExitUsage = 2;

void printErr(const std::string& line) {
  // On a terminal every line fits its 80 columns; into a file or a pipe a message stays
  // one line, for whoever searches it.
  static const bool onTerminal = ::isatty(STDERR_FILENO) == 1;
  std::string text;
  if (onTerminal) {
    for (const std::string& part : messageLines("intro: ", line)) text += part + "\n";
  } else {
    text = "intro: " + line + "\n";
  }
  // Standard error is the last place to tell anything; a failure there has no other.
  static_cast<void>(writeAll(STDERR_FILENO, text));
}

// Every failure before the run ends here: a usage error with the usage and status 2, any
// other with status 1.
int failed(const Failure& failure) {
  printErr(failure.what);
  if (failure.kind != Failure::Kind::usage) return kExitFailure;
  static_cast<void>(writeAll(STDERR_FILENO, usageText()));
  return kExitUsage;
}

// What the user asked to be printed instead of a run.
int printed(std::string_view text) {
  // A reader that has seen enough (intro --help | head) is no failure.
  static_cast<void>(writeAll(STDOUT_FILENO, text));
  return 0;
}

int run(const Options& options) {
  const std::optional<std::string> userDirectory = currentDirectory();
  const Result<std::unique_ptr<OpenedDisk>> disk =
      OpenedDisk::open(options.directory, options.list ? DiskUse::list : DiskUse::play);
  if (!disk) return failed(disk.failure());
  if (options.list) return printed((*disk)->listing());
  if (const auto refusal = startUpRefusal(probeMachine())) {
    static_cast<void>(writeAll(STDOUT_FILENO, *refusal));
    return kExitFailure;
  }
  const Result<std::unique_ptr<OutputStack>> opened =
      OutputStack::open(options, processEnvironment(), **disk, userDirectory, printErr);
  if (!opened) return failed(opened.failure());
  OutputStack& output = **opened;

  Runtime rt(defaultStartUp(output.kind()), output.clock(), output);
  // --no-handover checks and prepares the module as for a start, then stops before it.
  ExecModuleStarter starter(options.noHandover ? StartMode::checkOnly : StartMode::exec,
                            output.session(), output.terminalCaps(),
                            [&] { return output.readyToHandOver(); });
  IntroPorts ports{**disk, starter, equipmentByte(output.kind())};
  const IntroOutcome outcome = runIntro(rt, ports);
  return output.finish(outcome, starter.host());
}

}  // namespace

int main(int argc, char** argv) {
  // A vanished reader shows up as a failed write, which the display handles.
  signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const Result<Options> parsed = parseCommandLine(arguments);
  if (!parsed) return failed(parsed.failure());
  if (const Result<void> names = checkOutputNames(*parsed); !names) return failed(names.failure());
  if (parsed->help) return printed(helpText());
  if (parsed->version) return printed("intro " INTRO_VERSION "\n");
  try {
    return run(*parsed);
  } catch (const std::exception& e) {
    // The session's destructor has given the terminal back by now.
    printErr(std::string("internal error: ") + e.what());
    return kExitFailure;
  }
}
