#include "output/output_stack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>

#include "capture/asciicast_output.h"
#include "capture/atomic_file.h"
#include "capture/font_files.h"
#include "capture/gif_recording.h"
#include "capture/png_output.h"
#include "capture/screenshot.h"
#include "host/directory.h"
#include "host/error_context.h"
#include "host/locale_codeset.h"
#include "host/terminfo.h"
#include "runtime/fatal_report.h"
#include "steps/article_shape.h"
#include "steps/error_explanation.h"

namespace intro {
namespace {

// A recording keeps the time the intro saw: virtual under --instant, so that an instant
// recording still plays at the real pace.
SecondsSource recordingClock(bool instant, const VirtualClock& virtualClock) {
  if (instant) return [&virtualClock] { return virtualClock.seconds(); };
  const std::uint64_t start = monotonicNanoseconds();
  return [start] { return static_cast<double>(monotonicNanoseconds() - start) / 1e9; };
}

AsciicastHeader recordingHeader(const EnvLookup& env) {
  AsciicastHeader header;
  header.timestamp = static_cast<std::int64_t>(std::time(nullptr));
  for (const char* name : {"SHELL", "TERM"}) {
    if (const auto value = env(name)) header.env[name] = *value;
  }
  return header;
}

bool smallerThanTheScreen(std::optional<TerminalSession::Size> size) {
  return size && (size->rows < TextScreen::kRows || size->columns < TextScreen::kMaxColumns);
}

// Said before the run ("is", "will be") and after it ("was"), in two lines that each fit
// 80 columns: what happens, then the fix.
std::vector<std::string> smallTerminalNotice(TerminalSession::Size size, bool before) {
  std::string fix;
  if (size.columns < TextScreen::kMaxColumns) fix = "80 columns or more";
  if (size.rows < TextScreen::kRows) {
    fix += fix.empty() ? "25 rows or more" : " and 25 rows or more";
  }
  return {std::string("the terminal ") + (before ? "is " : "was ") + std::to_string(size.columns) +
              "x" + std::to_string(size.rows) + ", smaller than 80x25: the screen " +
              (before ? "will be" : "was") + " cut to fit",
          "to see all of it, make the window " + fix};
}

// A device or a pipe (/dev/stdout, a named pipe) has no ending to go by: it takes the
// plain formats, text and asciicast.
bool isSpecialFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// An art viewer shows the record's title: the name of the disk played, as the user gave
// it (the last part of -C's path), else of the directory the run stands in.
SauceFields sauceFieldsOf(const Options& options) {
  std::optional<std::string> place = options.directory;
  if (!place) place = currentDirectory();
  std::filesystem::path path = std::filesystem::path(place.value_or("")).lexically_normal();
  if (!path.has_filename()) path = path.parent_path();
  std::string title = path.filename().string();
  // "disk.img:/" names the root of the image.
  if (!title.empty() && title.back() == ':') title.pop_back();
  return SauceFields{.title = title, .author = {}, .group = {}};
}

}  // namespace

Result<void> checkOutputNames(const Options& options) {
  for (const std::string& shot : options.screenshots) {
    if (shot == kStandardOutputName) continue;
    if (namesDirectory(shot)) return Failure::usage("--screenshot " + shot + ": is a directory");
    if (!screenshotFormatOf(shot) && !isSpecialFile(shot)) {
      return Failure::usage("--screenshot " + shot +
                            ": unknown ending (known: " + std::string(screenshotEndings()) + ")");
    }
  }
  if (options.record && !isGifRecording(*options.record) &&
      !isAsciicastRecording(*options.record) && !isSpecialFile(*options.record)) {
    return Failure::usage("--record " + *options.record + ": unknown ending (known: .cast .gif)");
  }
  return {};
}

Result<std::unique_ptr<OutputStack>> OutputStack::open(const Options& options, const EnvLookup& env,
                                                       OpenedDisk& disk,
                                                       std::optional<std::string> userDirectory,
                                                       Tell tell) {
  std::unique_ptr<OutputStack> stack(new OutputStack(options, env, disk, std::move(tell)));
  stack->userDirectory_ = std::move(userDirectory);
  stack->runDirectory_ = currentDirectory();
  if (Result<void> files = stack->openFiles(options, env); !files) return files.failure();
  stack->takeOverScreen(options, env);
  return stack;
}

OutputStack::OutputStack(const Options& options, const EnvLookup& env, OpenedDisk& disk, Tell tell)
    : tell_(std::move(tell)), disk_(disk), instant_(options.instant), terminalOut_(STDOUT_FILENO) {
  const bool onTerminal = ::isatty(STDOUT_FILENO) == 1;
  const std::optional<std::string> term = env("TERM");
  // The entry tells how to draw on this terminal and what a terminal recording may say
  // it erases with; output to no terminal without one does not read it (nor load the
  // terminfo library).
  const bool castRecording = options.record && !isGifRecording(*options.record);
  const bool entryNeeded = term && (onTerminal || castRecording);
  profile_ = terminalProfile(term, entryNeeded ? readTerminfo(*term) : std::nullopt);
  headless_ = runsHeadless(options.headless, onTerminal, profile_);
  kind_ = chooseDisplayKind(options.display, env, onTerminal, profile_);
}

OutputStack::~OutputStack() = default;

TickClock& OutputStack::clock() {
  if (instant_) return virtualClock_;
  return realClock_;
}

Result<void> OutputStack::openFiles(const Options& options, const EnvLookup& env) {
  const auto shotOf = [&](ScreenshotFormat format) {
    return std::any_of(options.screenshots.begin(), options.screenshots.end(),
                       [&](const std::string& shot) { return screenshotFormatOf(shot) == format; });
  };
  const bool pngShot = shotOf(ScreenshotFormat::png);
  const bool xbinShot = shotOf(ScreenshotFormat::xbin);
  const bool gifRecording = options.record && isGifRecording(*options.record);
  if (gifRecording) {
    if (const Result<void> gif = gifSupport(); !gif) {
      return Failure{"cannot make a GIF recording: " + gif.failure().what};
    }
  }
  // Without PNG support no font is needed to refuse a PNG screenshot.
  if (pngShot) {
    if (const Result<void> png = pngSupport(); !png) {
      return Failure{"cannot make a PNG screenshot: " + png.failure().what};
    }
  }
  // The font next: a missing one ends the run before any file is created.
  std::optional<CodePageFont> font;
  if (pngShot || xbinShot || gifRecording) {
    const Result<CodePageFont> loaded = loadScreenshotFont(options.font);
    if (!loaded) {
      return Failure{std::string(pngShot    ? "cannot make a PNG screenshot: "
                                 : xbinShot ? "cannot make an XBin screenshot: "
                                            : "cannot make a GIF recording: ") +
                     loaded.failure().what};
    }
    font = *loaded;
  }
  std::optional<SauceFields> sauce;
  if (options.sauce) sauce = sauceFieldsOf(options);
  for (const std::string& path : options.screenshots) {
    auto shot =
        std::make_unique<ScreenshotFile>(path, fileColorDepth(kind_, options.colors), font, sauce);
    if (Result<void> added = add("screenshot", path, std::move(shot)); !added) return added;
    if (path == kStandardOutputName) shotOnStandardOutput_ = true;
  }
  if (gifRecording) {
    // The animation as a picture, in place of the terminal's bytes.
    auto gif =
        std::make_unique<GifRecorder>(*options.record, *font, fileColorDepth(kind_, options.colors),
                                      recordingClock(instant_, virtualClock_));
    if (Result<void> added = add("recording", *options.record, std::move(gif)); !added) {
      return added;
    }
  } else if (options.record) {
    auto cast = std::make_unique<AsciicastOutput>(*options.record, recordingHeader(env),
                                                  recordingClock(instant_, virtualClock_),
                                                  frameCaps(options, env));
    return add("recording", *options.record, std::move(cast));
  }
  return {};
}

Result<void> OutputStack::add(const char* what, const std::string& path,
                              std::unique_ptr<OutputFile> file) {
  // A file that cannot even be opened ends the run before anything is drawn.
  if (const std::optional<Failure>& failure = file->failure()) {
    return Failure{std::string("cannot write ") + what + " " + failure->what, failure->errnoValue};
  }
  // A relative name taken in -C's directory is not where the user would look for it.
  std::string elsewhere;
  if (runDirectory_ && userDirectory_ && path != kStandardOutputName &&
      std::filesystem::path(path).is_relative()) {
    const auto went = (std::filesystem::path(*runDirectory_) / path).lexically_normal();
    const auto meant = (std::filesystem::path(*userDirectory_) / path).lexically_normal();
    if (went != meant) elsewhere = went.string();
  }
  outputs_.push_back({what, std::move(file), std::move(elsewhere)});
  return {};
}

TerminalCaps OutputStack::frameCaps(const Options& options, const EnvLookup& env) const {
  TerminalCaps caps;
  caps.depth = frameColorDepth(kind_, headless_, options.colors, env, profile_);
  caps.backColorErase = profile_.backColorErase;
  return caps;
}

// The enter and restore sequences of the terminal have this one owner, its session,
// which writes them again on every signal and leaves the alternate screen for lines that
// must stay; a recording writes its own.
void OutputStack::takeOverScreen(const Options& options, const EnvLookup& env) {
  if (headless_) {
    // Not asked for, and on a terminal: the user expected a picture.
    if (!options.headless && !profile_.canDraw && ::isatty(STDOUT_FILENO) == 1 &&
        ::isatty(STDERR_FILENO) == 1) {
      tell_("TERM=" + env("TERM").value_or("") +
            ": playing without a picture; TERM=xterm-256color shows one");
    }
    return;
  }
  TerminalCaps caps = frameCaps(options, env);
  caps.characterSet = localeCharacterSet(env);
  caps.lineDrawing = profile_.lineDrawing;
  if (caps.characterSet != CharacterSet::utf8) {
    // Its own letters, lines from the terminal's line-drawing set, the nearest plain
    // character for the rest: the README tells the rule, this line where to find it.
    tell_("drawn in the locale's " + std::string(characterSetName(caps.characterSet)) +
          "; LANG=C.UTF-8 draws the exact glyphs");
  }
  // Said on the normal screen, so that it is still there once the run is over; where the
  // terminal has no alternate screen the first frame would clear it at once, and it is
  // said only after the run.
  const std::optional<TerminalSession::Size> size = terminalSize(STDOUT_FILENO);
  if (smallerThanTheScreen(size) && profile_.controls.alternateScreen) {
    for (const std::string& line : smallTerminalNotice(*size, true)) tell_(line);
  }
  // A recording plays in a player of today; the terminal itself may know fewer sequences.
  caps.controls = profile_.controls;
  session_ = std::make_unique<TerminalSession>(
      STDOUT_FILENO, caps.controls,
      caps.characterSet == CharacterSet::utf8 ? std::string_view() : caps.lineDrawing.off);
  if (const Result<termios>& saved = session_->savedSettings(); !saved) {
    tell_(saved.failure().what + "; echo stays as it is");
  }
  applyTerminalSize(caps, session_->size());
  terminal_ = std::make_unique<TerminalDisplay>(terminalOut_, session_.get(), caps);
  screen_ = terminal_.get();
  // A resize or a continue after a stop is answered while the intro sleeps.
  realClock_.onInterrupt([this] { terminal_->refresh(); });
}

void OutputStack::present(const TextScreen& screen, FrameKind kind) {
  screen_->present(screen, kind);
  for (Output& output : outputs_) output.file->frame(screen, kind);
}

bool OutputStack::completeFiles() {
  bool whole = true;
  for (Output& output : outputs_) {
    output.file->finish();
    if (output.file->failure()) whole = false;
  }
  return whole;
}

std::vector<std::string> OutputStack::afterwords() const {
  std::vector<std::string> lines;
  if (const auto clipped = terminal_ ? terminal_->clippedTo() : std::nullopt) {
    for (std::string& line : smallTerminalNotice(*clipped, false)) lines.push_back(std::move(line));
  }
  for (const Output& output : outputs_) {
    if (!output.file->failure() && !output.elsewhere.empty()) {
      lines.push_back(std::string(output.what) + " written to " + output.elsewhere);
    }
  }
  lines.insert(lines.end(), notes_.begin(), notes_.end());
  return lines;
}

void OutputStack::adviseOnArticle() {
  if (advised_) return;
  advised_ = true;
  std::string advice = articleAdvice(examineArticle(articleStart(disk_, disk_.from())));
  // On a disk that is one file the article is converted where it came from: the disk
  // is named, so that no one looks for R2.ASC where they stand.
  constexpr std::string_view kArticle = "R2.ASC:";
  if (disk_.from() == FilesFrom::diskFile && advice.starts_with(kArticle)) {
    advice.insert(kArticle.size() - 1, " in " + disk_.where());
  }
  if (!advice.empty()) notes_.push_back(advice);
}

bool OutputStack::readyToHandOver() {
  adviseOnArticle();
  const bool alternateScreen = terminal_ && terminal_->caps().controls.alternateScreen;
  // Without an alternate screen (no terminal, or a DEC terminal) the lines go where the
  // module's screen will be.
  if (!alternateScreen) {
    const bool whole = completeFiles();
    if (whole) {
      for (const std::string& line : afterwords()) tell_(line);
    }
    return whole;
  }
  // The module takes the alternate screen as it is: the lines go to the normal screen,
  // where they stay after the run (with autowrap, so that they are not cut), and the
  // final frame is drawn again in full. A screenshot on standard output is the terminal's
  // too: it is completed there with them, not over the screen the module takes.
  bool whole = true;
  std::vector<std::string> lines;
  const auto completeAndTell = [&] {
    whole = completeFiles();
    if (whole) lines = afterwords();
    for (const std::string& line : lines) tell_(line);
  };
  if (shotOnStandardOutput_) {
    session_->onNormalScreen(completeAndTell);
  } else {
    whole = completeFiles();
    if (whole) lines = afterwords();
    if (lines.empty()) return whole;
    session_->onNormalScreen([&] {
      for (const std::string& line : lines) tell_(line);
    });
  }
  terminal_->redraw();
  return whole;
}

int OutputStack::finish(const IntroOutcome& outcome, const ModuleHost& host) {
  adviseOnArticle();
  if (session_) session_->restore();
  int status = completeFiles() ? 0 : kExitFailure;
  for (const Output& output : outputs_) {
    if (const std::optional<Failure>& failure = output.file->failure()) {
      tell_(std::string("cannot write ") + output.what + " " + failure->what);
    }
  }
  for (const std::string& line : afterwords()) tell_(line);
  if (outcome.end == IntroOutcome::End::fatalError) {
    tell_(fatalErrorReportLine(outcome.error));
    // After the report: what it means for this run, in words.
    tell_(disk_.explain(outcome.error, host));
    status = kExitFailure;
  }
  return status;
}

}  // namespace intro
