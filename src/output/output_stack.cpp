#include "output/output_stack.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <optional>

#include "capture/font_files.h"
#include "capture/gif_recording.h"
#include "capture/png_output.h"
#include "capture/screenshot.h"
#include "runtime/fatal_report.h"

namespace intro {
namespace {

// A recording keeps the time the intro saw: virtual under --instant, so that an instant
// recording still plays at the real pace.
SecondsSource recordingClock(bool instant, const VirtualClock& virtualClock) {
  if (instant) return [&virtualClock] { return virtualClock.seconds(); };
  const std::uint64_t start = monotonicNanoseconds();
  return [start] { return static_cast<double>(monotonicNanoseconds() - start) / 1e9; };
}

AsciicastHeader recordingHeader(const EnvLookup& env, TerminalSession::Size size) {
  AsciicastHeader header;
  // The frames fill at most 80x25 cells, and a smaller terminal clips them.
  if (size.columns > 0) header.width = std::min(size.columns, TextScreen::kMaxColumns);
  if (size.rows > 0) header.height = std::min(size.rows, TextScreen::kRows);
  header.timestamp = static_cast<std::int64_t>(std::time(nullptr));
  for (const char* name : {"SHELL", "TERM"}) {
    if (const auto value = env(name)) header.env[name] = *value;
  }
  return header;
}

std::string trimmedReport(RunError error) {
  std::string text = fatalErrorReportText(error);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::unique_ptr<OutputStack> OutputStack::open(const Options& options, const EnvLookup& env,
                                               Tell tell) {
  std::unique_ptr<OutputStack> stack(new OutputStack(options, env, std::move(tell)));
  if (!stack->openFiles(options, env)) return nullptr;
  stack->takeOverScreen(options, env);
  return stack;
}

OutputStack::OutputStack(const Options& options, const EnvLookup& env, Tell tell)
    : tell_(std::move(tell)), instant_(options.instant), terminalOut_(STDOUT_FILENO) {
  const bool onTerminal = ::isatty(STDOUT_FILENO) == 1;
  headless_ = runsHeadless(options.headless, onTerminal, env);
  kind_ = chooseDisplayKind(options.display, env, onTerminal);
}

OutputStack::~OutputStack() = default;

TickClock& OutputStack::clock() {
  if (instant_) return virtualClock_;
  return realClock_;
}

bool OutputStack::openFiles(const Options& options, const EnvLookup& env) {
  const bool pngShot =
      options.screenshot && screenshotFormatOf(*options.screenshot) == ScreenshotFormat::png;
  const bool gifRecording = options.record && isGifRecording(*options.record);
  if (gifRecording) {
    if (const Result<void> gif = gifSupport(); !gif) {
      tell_("cannot make a GIF recording: " + gif.failure().what);
      return false;
    }
  }
  // Without PNG support no font is needed to refuse a PNG screenshot.
  if (pngShot) {
    if (const Result<void> png = pngSupport(); !png) {
      tell_("cannot make a PNG screenshot: " + png.failure().what);
      return false;
    }
  }
  // The font next: a missing one ends the run before any file is created.
  std::optional<CodePageFont> font;
  if (pngShot || gifRecording) {
    const Result<CodePageFont> loaded = loadScreenshotFont(options.font);
    if (!loaded) {
      tell_(std::string(pngShot ? "cannot make a PNG screenshot: "
                                : "cannot make a GIF recording: ") +
            loaded.failure().what);
      return false;
    }
    font = *loaded;
  }
  if (options.screenshot) {
    auto shot = std::make_unique<ScreenshotFile>(*options.screenshot,
                                                 fileColorDepth(kind_, options.colors), font);
    if (!add("screenshot", std::move(shot))) return false;
  }
  if (gifRecording) {
    // The animation as a picture, in place of the terminal's bytes.
    auto gif =
        std::make_unique<GifRecorder>(*options.record, *font, fileColorDepth(kind_, options.colors),
                                      recordingClock(instant_, virtualClock_));
    if (!add("recording", std::move(gif))) return false;
  } else if (options.record) {
    const TerminalSession::Size size =
        headless_ ? TerminalSession::Size{} : terminalSize(STDOUT_FILENO);
    auto recorder = std::make_unique<AsciicastRecorder>(*options.record, recordingHeader(env, size),
                                                        recordingClock(instant_, virtualClock_),
                                                        headless_ ? nullptr : &terminalOut_);
    AsciicastRecorder* sink = recorder.get();
    if (!add("recording", std::move(recorder))) return false;
    recorder_ = sink;
  }
  return true;
}

bool OutputStack::add(const char* what, std::unique_ptr<OutputFile> file) {
  // A file that cannot even be opened ends the run before anything is drawn.
  if (const std::optional<Failure>& failure = file->failure()) {
    tell_(std::string("cannot write ") + what + " " + failure->what);
    return false;
  }
  outputs_.push_back({what, std::move(file), {}});
  return true;
}

// The enter and restore sequences have this one owner: a terminal's session writes
// them (and again on every signal), through the recording when there is one; a
// recording without a terminal gets the same bytes, so that it plays as a terminal run.
void OutputStack::takeOverScreen(const Options& options, const EnvLookup& env) {
  ByteSink* out = headless_ ? nullptr : &terminalOut_;
  if (recorder_) out = recorder_;
  if (!out) return;
  TerminalCaps caps;
  caps.depth = frameColorDepth(kind_, headless_, options.colors, env);
  caps.backColorErase = terminalErasesInColour(env);
  caps.controls = headless_ ? TerminalControls::xterm : chooseTerminalControls(env);
  if (headless_) {
    out->write(TerminalSession::enterSequence());
  } else {
    session_ = std::make_unique<TerminalSession>(STDOUT_FILENO, out, caps.controls);
    applyTerminalSize(caps, session_->size());
  }
  terminal_ = std::make_unique<TerminalDisplay>(*out, session_.get(), caps);
  screen_ = terminal_.get();
  // A resize or a continue after a stop is answered while the intro sleeps.
  realClock_.onInterrupt([this] { terminal_->refresh(); });
}

void OutputStack::giveBackScreen() {
  if (session_) {
    session_->restore();
  } else if (recorder_) {
    recorder_->write(TerminalSession::restoreSequence());
  }
}

void OutputStack::present(const TextScreen& screen, FrameKind kind) {
  screen_->present(screen, kind);
  for (Output& output : outputs_) output.file->frame(screen, kind);
  if (kind == FrameKind::final) tellFailures();
}

bool OutputStack::tellFailures() {
  bool failed = false;
  for (Output& output : outputs_) {
    const std::optional<Failure>& failure = output.file->failure();
    if (!failure) continue;
    failed = true;
    // Each failure once: at the final frame, and at the end only what failed since.
    if (failure->what != output.told) {
      tell_(std::string("cannot write ") + output.what + " " + failure->what);
    }
    output.told = failure->what;
  }
  return failed;
}

int OutputStack::finish(const IntroOutcome& outcome) {
  giveBackScreen();
  for (Output& output : outputs_) output.file->finish();
  int status = tellFailures() ? kExitFailure : 0;
  if (terminal_ && terminal_->clipped()) {
    tell_("the terminal was smaller than 80x25; the screen was cut to fit");
  }
  if (outcome.end == IntroOutcome::End::fatalError) {
    tell_(trimmedReport(outcome.error));
    status = kExitFailure;
  }
  return status;
}

}  // namespace intro
