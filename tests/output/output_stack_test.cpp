// The output stack on runs without a terminal: what the files get, when, and what is
// told at the end.
#include "output/output_stack.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "capture/asciicast_output.h"
#include "disk_source/disk_source.h"
#include "support/temp_dir.h"

namespace intro {
namespace {

namespace fs = std::filesystem;
using testing::partFilesIn;
using testing::slurp;
using testing::TempDir;

// Every variable reads as unset, so results do not depend on the shell that starts the tests.
EnvLookup noEnvironment() {
  return [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
}

Options headlessOptions() {
  Options options;
  options.headless = true;
  options.instant = true;
  options.display = DisplayKind::vga;
  return options;
}

// The files of the test's current directory, as a run without -C plays them.
OpenedDisk& hereDisk() {
  // The static is opened on the first call and lives until the program exits, so the reference
  // outlasts each stack opened with it.
  static Result<std::unique_ptr<OpenedDisk>> here = OpenedDisk::open(std::nullopt);
  return **here;
}

// Why the output names cannot be used, "" when they can.
std::string outputNameError(const Options& options) {
  const Result<void> checked = checkOutputNames(options);
  if (checked) return "";
  // Checking the kind here lets the callers compare only the text. An EXPECT does not return, so
  // the message still reaches them.
  EXPECT_EQ(checked.failure().kind, Failure::Kind::usage);
  return checked.failure().what;
}

// Keeps the told lines in order. The function from tell() holds a pointer to this object, so a
// Told must stay in place and outlive the stack; the tests declare it first for that reason.
struct Told {
  std::vector<std::string> lines;
  Tell tell() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

// The time of the event whose data is `data`, from the recording's text.
double eventTime(const std::string& cast, std::string_view data) {
  // An event is written as [time, "o", data]. The last match is taken, then the nearest bracket
  // before it opens that event, so [2.5, "o", "x"] gives 2.5. Brackets inside the data come after
  // the match and cannot mislead the search. No event has a negative time, so -1 means not found.
  const std::size_t at = cast.rfind(", \"o\", " + jsonString(data) + "]");
  if (at == std::string::npos) return -1;
  const std::size_t open = cast.rfind('[', at);
  return std::stod(cast.substr(open + 1, at - open - 1));
}

// Follows one recording through its states: a part file after open(), still only that after the
// final frame, and the finished file under its own name once readyToHandOver() has returned true.
// A main module may take over after that call, so nothing may be left for finish() to write.
TEST(OutputStack, HeadlessRecordingIsCompleteWithItsRestoreBeforeAHandOver) {
  TempDir dir;
  Options options = headlessOptions();
  options.record = (dir.path / "run.cast").string();
  Told told;
  auto opened = OutputStack::open(options, noEnvironment(), hereDisk(), "", told.tell());
  ASSERT_TRUE(opened) << opened.failure().what;
  OutputStack* stack = opened->get();
  EXPECT_FALSE(stack->session());
  EXPECT_EQ(partFilesIn(dir.path).size(), 1u) << "made before the first frame";
  TextScreen screen;
  stack->present(screen, FrameKind::beforeWait);
  screen.printText("Hello");
  stack->present(screen, FrameKind::final);
  EXPECT_FALSE(fs::exists(*options.record)) << "not yet complete";
  EXPECT_TRUE(stack->readyToHandOver());
  EXPECT_TRUE(fs::exists(*options.record)) << "there before a main module takes over";
  EXPECT_TRUE(partFilesIn(dir.path).empty());
  EXPECT_TRUE(told.lines.empty());
  const std::string cast = slurp(*options.record);
  EXPECT_EQ(cast.rfind("{\"version\": 2, \"width\": 80, \"height\": 25,", 0), 0u) << cast;
  EXPECT_EQ(eventTime(cast, enterSequence(TerminalControls::xterm)), 0.0);
  EXPECT_TRUE(
      cast.ends_with(", \"o\", " + jsonString(restoreSequence(TerminalControls::xterm)) + "]\n"))
      << cast;
  // The instant run adds no time between its frames, so the restore's time is exactly the hold.
  EXPECT_EQ(eventTime(cast, restoreSequence(TerminalControls::xterm)), kRecordingFinalHoldSeconds)
      << "the final screen is held before the restore";
  // A frame after the hand-over point is not recorded.
  stack->present(TextScreen(), FrameKind::final);
  EXPECT_EQ(stack->finish(IntroOutcome{}, ModuleHost{}), 0);
  // The text is compared with the copy read before the late frame, which shows that neither that
  // frame nor finish() touched the file.
  EXPECT_EQ(slurp(*options.record), cast);
}

TEST(OutputStack, AFileThatCannotBeMadeIsRefusedBeforeTheFirstFrame) {
  TempDir dir;
  Options options = headlessOptions();
  // The directory "missing" is never created, so making a file in it fails at once.
  options.screenshots = {(dir.path / "missing" / "shot.txt").string()};
  Told told;
  const auto opened = OutputStack::open(options, noEnvironment(), hereDisk(), "", told.tell());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.failure().what,
            "cannot write screenshot " + options.screenshots[0] + ": No such file or directory");
  // The name itself is acceptable and only making the file fails, hence a run failure and not a
  // usage error.
  EXPECT_EQ(opened.failure().kind, Failure::Kind::run);
  EXPECT_TRUE(told.lines.empty()) << "the failure is the caller's to tell";
}

// The device /dev/full can be opened, but writing to it fails for want of space. That gets the run
// past open() and puts the failure at the end, where readyToHandOver() must answer false and keep
// the reason for finish() to tell.
TEST(OutputStack, AFileThatFailsAtTheEndStopsTheHandOverAndIsToldOnce) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Options options = headlessOptions();
  options.screenshots = {"/dev/full"};
  Told told;
  auto opened = OutputStack::open(options, noEnvironment(), hereDisk(), "", told.tell());
  ASSERT_TRUE(opened) << opened.failure().what;
  OutputStack* stack = opened->get();
  stack->present(TextScreen(), FrameKind::final);
  EXPECT_FALSE(stack->readyToHandOver());
  EXPECT_TRUE(told.lines.empty()) << "told once the run has stopped";
  // The outcome itself reports no error; the lost screenshot alone makes the exit status a
  // failure.
  EXPECT_EQ(stack->finish(IntroOutcome{}, ModuleHost{}), kExitFailure);
  ASSERT_EQ(told.lines.size(), 1u);
  EXPECT_EQ(told.lines[0], "cannot write screenshot /dev/full: No space left on device");
}

TEST(OutputStack, OutputNamesWithAnEndingOfNoFormatAreAUsageError) {
  // Endings are compared without regard to case, and .htm is accepted although the list in the
  // message shows only .html. A nullopt stands for an option that was not given.
  const std::pair<std::optional<std::string>, std::optional<std::string>> fine[] = {
      {"a.bin", "a.cast"}, {"a.TXT", "a.GIF"}, {"a.htm", std::nullopt}, {std::nullopt, "r.Cast"}};
  for (const auto& [shot, record] : fine) {
    Options options;
    if (shot) options.screenshots = {*shot};
    options.record = record;
    EXPECT_EQ(outputNameError(options), "") << shot.value_or("-") << " " << record.value_or("-");
  }
  Options options;
  options.screenshots = {"-", "a.bin", "-"};
  EXPECT_EQ(outputNameError(options), "") << "standard output, twice";
  // The bad name comes second, so the check has to go through the whole list and name the one at
  // fault.
  options.screenshots = {"a.bin", "x.jpg"};
  EXPECT_EQ(outputNameError(options),
            "--screenshot x.jpg: unknown ending (known: .bin .ans .html .png .txt .xb)");
  TempDir dir;
  // Three ways to name a directory: an existing one, a path with a trailing slash where nothing
  // exists, and an existing one whose name has a known ending.
  for (const std::string& directory : {dir.path.string(), (dir.path / "shot.txt").string() + "/",
                                       (dir.path / "made.txt").string()}) {
    // Making a directory that is already there is no error, so this may run on each pass.
    fs::create_directories(dir.path / "made.txt");
    options.screenshots = {directory};
    EXPECT_EQ(outputNameError(options), "--screenshot " + directory + ": is a directory");
  }
  // With the screenshots gone, the recording's name is the only thing left to refuse.
  options.screenshots.clear();
  options.record = "x.json";
  EXPECT_EQ(outputNameError(options), "--record x.json: unknown ending (known: .cast .gif)");
}

TEST(OutputStack, ARunTimeErrorIsToldLastAndFailsTheRun) {
  TempDir dir;
  Options options = headlessOptions();
  options.screenshots = {(dir.path / "shot.bin").string()};
  Told told;
  auto opened = OutputStack::open(options, noEnvironment(), hereDisk(), "", told.tell());
  ASSERT_TRUE(opened) << opened.failure().what;
  OutputStack* stack = opened->get();
  stack->present(TextScreen(), FrameKind::final);
  IntroOutcome outcome;
  outcome.end = IntroOutcome::End::fatalError;
  outcome.error = RunError{53, 0x1234};
  EXPECT_EQ(stack->finish(outcome, ModuleHost{}), kExitFailure);
  // The first line reports the error with its number, the second explains it.
  ASSERT_EQ(told.lines.size(), 2u);
  EXPECT_NE(told.lines[0].find("53"), std::string::npos) << told.lines[0];
  EXPECT_NE(told.lines[1].find("error 53"), std::string::npos)
      << "what it means: " << told.lines[1];
  // The screenshot is still written when the program ends in an error: 80 x 25 cells of two bytes
  // each make 4000.
  EXPECT_EQ(fs::file_size(options.screenshots[0]), 4000u);
}

// The font is needed for the PNG alone, yet its absence must also keep the recording from being
// started. An empty directory at the end shows that not even a part file was made.
TEST(OutputStack, AMissingFontRefusesTheRunBeforeAnyFileIsMade) {
  TempDir dir;
  Options options = headlessOptions();
  options.screenshots = {(dir.path / "shot.png").string()};
  options.font = (dir.path / "no-such-font.psf").string();
  options.record = (dir.path / "run.cast").string();
  Told told;
  const auto opened = OutputStack::open(options, noEnvironment(), hereDisk(), "", told.tell());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.failure().what.rfind("cannot make a PNG screenshot: ", 0), 0u)
      << opened.failure().what;
  EXPECT_TRUE(fs::is_empty(dir.path));
}

}  // namespace
}  // namespace intro
