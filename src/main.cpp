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
#include "host/error_context.h"
#include "host/machine.h"
#include "host/module_exec.h"
#include "host/posix_file_system.h"
#include "output/output_stack.h"
#include "setup/command_line.h"
#include "setup/environment.h"
#include "setup/message_lines.h"
#include "steps/article_shape.h"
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

int run(const Options& options) {
  const std::optional<std::string> userDirectory = currentDirectory();
  // A disk that is one file is read where it lies: the run stays where the user stands.
  std::optional<OpenedDisk> disk;
  if (options.directory) {
    DiskOpening opening = openDisk(*options.directory);
    if (!opening.refusal.empty()) {
      printErr(opening.refusal);
      if (!opening.usageError) return kExitFailure;
      static_cast<void>(writeAll(STDERR_FILENO, usageText()));
      return kExitUsage;
    }
    if (opening.isDirectory) {
      if (const Result<void> entered = enterDirectory(*options.directory); !entered) {
        printErr(entered.failure().what);
        return kExitFailure;
      }
    }
    disk = std::move(opening.disk);
  }
  if (options.list) {
    static_cast<void>(writeAll(STDOUT_FILENO, diskListing(disk, options.directory.value_or("."))));
    return 0;
  }
  if (const auto refusal = startUpRefusal(probeMachine())) {
    static_cast<void>(writeAll(STDOUT_FILENO, *refusal));
    return kExitFailure;
  }
  const std::unique_ptr<OutputStack> output =
      OutputStack::open(options, processEnvironment(), userDirectory, printErr);
  if (!output) return kExitFailure;

  Runtime rt(defaultStartUp(output->kind()), output->clock(), *output);
  PosixFileSystem posixFiles;
  FileSystem& files = disk ? static_cast<FileSystem&>(*disk->files) : posixFiles;
  // How the article was written, once the model has read it (a FIFO is read only once).
  bool advised = false;
  const auto adviseOnArticle = [&] {
    if (advised) return;
    advised = true;
    const std::string advice = articleAdvice(examineArticle(
        articleStart(files, disk ? FilesFrom::diskFile : FilesFrom::currentDirectory)));
    if (!advice.empty()) output->addAfterword(advice);
  };
  // --no-handover checks and prepares the module as for a start, then stops before it.
  ExecModuleStarter starter(options.noHandover ? StartMode::checkOnly : StartMode::exec,
                            output->session(), output->terminalCaps(), [&] {
                              adviseOnArticle();
                              return output->readyToHandOver();
                            });
  IntroPorts ports{files, starter, equipmentByte(output->kind())};
  const IntroOutcome outcome = runIntro(rt, ports);
  adviseOnArticle();
  const int status = output->finish(outcome);
  // After the report: what it means for this run, in words.
  if (outcome.end == IntroOutcome::End::fatalError) {
    printErr(explainRunError(outcome.error, disk, files, starter.host()));
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A vanished reader shows up as a failed write, which the display handles.
  signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const Result<Options> parsed = parseCommandLine(arguments);
  const std::string usageError = parsed ? outputNameError(*parsed) : parsed.failure().what;
  if (!usageError.empty()) {
    printErr(usageError);
    static_cast<void>(writeAll(STDERR_FILENO, usageText()));
    return kExitUsage;
  }
  if (parsed->help) {
    // A reader that has seen enough (intro --help | head) is no failure.
    static_cast<void>(writeAll(STDOUT_FILENO, helpText()));
    return 0;
  }
  if (parsed->version) {
    static_cast<void>(writeAll(STDOUT_FILENO, "intro " INTRO_VERSION "\n"));
    return 0;
  }
  try {
    return run(*parsed);
  } catch (const std::exception& e) {
    // The session's destructor has given the terminal back by now.
    printErr(std::string("internal error: ") + e.what());
    return kExitFailure;
  }
}
