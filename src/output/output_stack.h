#pragma once
// Everything one run's frames go to, built from the options and the environment: the
// terminal (taken over and given back by its session) or nothing when headless, and
// the output files (screenshot, recording). The model sees one Display and one clock;
// at the end the stack gives the terminal back, completes the files, tells what failed
// and turns the intro's outcome into the exit status.
//
// A frame goes, in this order: to the screen (the terminal display, whose bytes a
// recording tees), then to each output file in the order of the list, and at the final
// frame the failures so far are told, because a main module may take the process over
// right after it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/asciicast.h"
#include "capture/output_file.h"
#include "host/command_line.h"
#include "host/environment.h"
#include "intro/program_sequence.h"
#include "runtime/clock.h"
#include "runtime/display.h"
#include "terminal/byte_sink.h"
#include "terminal/posix_clock.h"
#include "terminal/terminal.h"
#include "terminal/terminal_display.h"

namespace intro {

inline constexpr int kExitFailure = 1;

// One line for the user, on standard error in the program.
using Tell = std::function<void(const std::string& line)>;

class OutputStack final : public Display {
 public:
  // Loads the screenshot's font and opens the recording before anything is drawn, so
  // that neither can fail once the terminal is taken over: on a failure `tell` gets the
  // reason and the result is null, the terminal untouched.
  static std::unique_ptr<OutputStack> open(const Options& options, const EnvLookup& env, Tell tell);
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

  // The end of a run that did not hand over: gives the terminal back, completes the
  // files, tells what could not be written, that the screen was cut to a small
  // terminal, and the run-time error. 0 when the intro ran to its end and every file was
  // written, else kExitFailure.
  int finish(const IntroOutcome& outcome);

 private:
  struct Output {
    const char* what;  // "screenshot", "recording"
    std::unique_ptr<OutputFile> file;
    std::string told;  // the failure already told
  };

  OutputStack(const Options& options, const EnvLookup& env, Tell tell);
  bool openFiles(const Options& options, const EnvLookup& env);
  // Appends `file` to the list, or tells why it cannot be had and gives false.
  bool add(const char* what, std::unique_ptr<OutputFile> file);
  void takeOverScreen(const Options& options, const EnvLookup& env);
  void giveBackScreen();
  bool tellFailures();

  Tell tell_;
  bool instant_;
  bool headless_;
  DisplayKind kind_;
  VirtualClock virtualClock_;
  MonotonicTickClock realClock_;
  FdSink terminalOut_;
  // Files first: the session gives the terminal back through the recording when it
  // ends, so the recording must outlive it.
  std::vector<Output> outputs_;
  AsciicastRecorder* recorder_ = nullptr;  // one of outputs_, or null
  std::unique_ptr<TerminalSession> session_;
  std::unique_ptr<TerminalDisplay> terminal_;
  HeadlessDisplay nothing_;
  Display* screen_ = &nothing_;
};

}  // namespace intro
