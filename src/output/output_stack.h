#pragma once
// Everything one run's frames go to, built from the options and the environment: the
// terminal (taken over and given back by its session) or nothing when headless, and
// the output files (screenshot, recording). The model sees one Display and one clock;
// at the end the stack gives the terminal back, completes the files, tells what failed
// and turns the intro's outcome into the exit status.
//
// A frame goes, in this order: to the screen (the terminal display), then to each output
// file in the order of the list (an asciicast recording renders the frame for a terminal
// of its own). Every file is created before the first frame, so that one that cannot be
// made is refused at once; a main module starts only once every file is complete.
//
// What the user reads after the picture is the stack's too: where the files went, the
// advice on how the article was written, and after a run-time error's report what the
// error means for this run.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/output_file.h"
#include "disk_source/disk_source.h"
#include "runtime/clock.h"
#include "runtime/display.h"
#include "setup/command_line.h"
#include "setup/environment.h"
#include "steps/module_header.h"
#include "steps/program_sequence.h"
#include "terminal/byte_sink.h"
#include "terminal/posix_clock.h"
#include "terminal/terminal.h"
#include "terminal/terminal_display.h"

namespace intro {

inline constexpr int kExitFailure = 1;

// One line for the user, on standard error in the program.
using Tell = std::function<void(const std::string& line)>;

// Whether the output file names of `options` can be used; a usage error says why not (an
// ending that names no format of theirs, a directory).
Result<void> checkOutputNames(const Options& options);

class OutputStack final : public Display {
 public:
  // Loads the screenshot's font and creates the output files before anything is drawn,
  // so that none can fail to be made once the terminal is taken over: a failure says why,
  // the terminal untouched. `disk` is what the run plays, whose article the advice reads;
  // `userDirectory` is where the user started the program (before -C), so that a file
  // that went elsewhere can be told. A terminal smaller than 80x25 is told (`tell`)
  // before it is taken over.
  static Result<std::unique_ptr<OutputStack>> open(const Options& options, const EnvLookup& env,
                                                   OpenedDisk& disk,
                                                   std::optional<std::string> userDirectory,
                                                   Tell tell);
  ~OutputStack() override;
  OutputStack(const OutputStack&) = delete;
  OutputStack& operator=(const OutputStack&) = delete;

  // The emulated display, from --display and the environment.
  DisplayKind kind() const { return kind_; }
  // What the intro waits on: real ticks, or under --instant a clock that only counts.
  TickClock& clock();
  // The terminal the intro draws on; null when it runs headless.
  const TerminalSession* session() const { return session_.get(); }
  // How the frames are drawn there (default capabilities when headless), for a main
  // module to draw the same way.
  TerminalCaps terminalCaps() const { return terminal_ ? terminal_->caps() : TerminalCaps{}; }

  void present(const TextScreen& screen, FrameKind kind) override;

  // Asked at the moment a main module would take the process over: completes every
  // output file and tells, on the normal screen, where they went, that the screen was
  // cut and how the article was written. False when a file could not be written: the
  // run then stops there and finish() tells why.
  bool readyToHandOver();

  // The end of a run that did not hand over (or whose hand-over a file stopped): gives
  // the terminal back, completes the files, tells what could not be written, that the
  // screen was cut to a small terminal, where files under -C went, the advice on the
  // article, and the run-time error with what it means for this run (`host` is what the
  // module checks compared against). 0 when the intro ran to its end and every file was
  // written, else kExitFailure.
  int finish(const IntroOutcome& outcome, const ModuleHost& host);

 private:
  struct Output {
    const char* what;  // "screenshot", "recording"
    std::unique_ptr<OutputFile> file;
    std::string elsewhere;  // its absolute path, when not where the user stood
  };

  OutputStack(const Options& options, const EnvLookup& env, OpenedDisk& disk, Tell tell);
  Result<void> openFiles(const Options& options, const EnvLookup& env);
  // Appends `file` to the list, or says why it cannot be had.
  Result<void> add(const char* what, const std::string& path, std::unique_ptr<OutputFile> file);
  TerminalCaps frameCaps(const Options& options, const EnvLookup& env) const;
  void takeOverScreen(const Options& options, const EnvLookup& env);
  bool completeFiles();
  // How the article was written, once the model has read it (a FIFO is read only once).
  void adviseOnArticle();
  // What the user should know once the run is over: the screen cut, the files elsewhere,
  // the article's advice.
  std::vector<std::string> afterwords() const;

  Tell tell_;
  OpenedDisk& disk_;
  bool advised_ = false;
  bool instant_;
  // What the terminal named in TERM can show, from its terminfo entry or its name.
  TerminalProfile profile_;
  bool headless_;
  DisplayKind kind_;
  VirtualClock virtualClock_;
  MonotonicTickClock realClock_;
  FdSink terminalOut_;
  std::optional<std::string> userDirectory_;
  std::optional<std::string> runDirectory_;
  std::vector<Output> outputs_;
  std::vector<std::string> notes_;
  bool shotOnStandardOutput_ = false;
  std::unique_ptr<TerminalSession> session_;
  std::unique_ptr<TerminalDisplay> terminal_;
  HeadlessDisplay nothing_;
  Display* screen_ = &nothing_;
};

}  // namespace intro
