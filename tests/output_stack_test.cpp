// The output stack on runs without a terminal: what the files get, when, and what is
// told at the end.
#include "output/output_stack.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace intro {
namespace {

namespace fs = std::filesystem;

// A fresh directory for one test, removed with all its contents. Tests declare it before the
// stack, so it is destroyed after the stack has let go of its files.
struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "intro-stack-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
    // It returns a pointer into that buffer, which path copies before the pattern goes away.
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

std::string slurp(const fs::path& path) {
  // Binary mode keeps the bytes as they are, without any newline translation.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

EnvLookup noEnvironment() {
  return [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
}

// Requests the display kind outright, so it need not be chosen from the environment.
Options headlessOptions() {
  Options options;
  options.headless = true;
  options.instant = true;
  options.display = DisplayKind::vga;
  return options;
}

// The returned function points back to this object, which must therefore outlive the stack that
// calls it.
struct Told {
  std::vector<std::string> lines;
  Tell tell() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

// Presenting the final frame is what completes the recording under its own name; finish() then
// only has to give the exit status. Although there is no terminal session, the recording contains
// the session's enter sequence and ends with its restore sequence.
TEST(OutputStack, HeadlessRecordingPlaysLikeATerminalAndIsThereAtTheFinalFrame) {
  TempDir dir;
  Options options = headlessOptions();
  options.record = (dir.path / "run.cast").string();
  Told told;
  auto stack = OutputStack::open(options, noEnvironment(), told.tell());
  ASSERT_NE(stack, nullptr);
  EXPECT_FALSE(stack->session());
  const TextScreen screen;
  stack->present(screen, FrameKind::beforeWait);
  EXPECT_FALSE(fs::exists(*options.record)) << "appears only at the final frame";
  stack->present(screen, FrameKind::final);
  EXPECT_TRUE(fs::exists(*options.record)) << "there before a main module takes over";
  EXPECT_EQ(stack->finish(IntroOutcome{}), 0);
  EXPECT_TRUE(told.lines.empty());
  const std::string cast = slurp(*options.record);
  EXPECT_NE(cast.find(jsonString(TerminalSession::enterSequence())), std::string::npos);
  EXPECT_TRUE(cast.ends_with(", \"o\", " + jsonString(TerminalSession::restoreSequence()) + "]\n"))
      << cast;
}

// Here open() succeeds although the directory does not exist, because the screenshot is first
// written at the final frame. The failure is told then and remembered, so finish() fails the run
// without repeating it.
TEST(OutputStack, AFileThatCannotBeWrittenIsToldOnceAndFailsTheRun) {
  TempDir dir;
  Options options = headlessOptions();
  options.screenshot = (dir.path / "missing" / "shot.txt").string();
  Told told;
  auto stack = OutputStack::open(options, noEnvironment(), told.tell());
  ASSERT_NE(stack, nullptr);
  stack->present(TextScreen(), FrameKind::final);
  ASSERT_EQ(told.lines.size(), 1u) << "told at the final frame";
  EXPECT_EQ(told.lines[0],
            "cannot write screenshot " + *options.screenshot + ": No such file or directory");
  EXPECT_EQ(stack->finish(IntroOutcome{}), kExitFailure);
  EXPECT_EQ(told.lines.size(), 1u) << "and not again at the end";
}

// The screenshot succeeds, so the one line told is about the run-time error and the failing status
// comes from the outcome alone.
TEST(OutputStack, ARunTimeErrorIsToldLastAndFailsTheRun) {
  TempDir dir;
  Options options = headlessOptions();
  options.screenshot = (dir.path / "shot.bin").string();
  Told told;
  auto stack = OutputStack::open(options, noEnvironment(), told.tell());
  ASSERT_NE(stack, nullptr);
  stack->present(TextScreen(), FrameKind::final);
  IntroOutcome outcome;
  outcome.end = IntroOutcome::End::fatalError;
  outcome.error = RunError{53, 0x1234};
  EXPECT_EQ(stack->finish(outcome), kExitFailure);
  ASSERT_EQ(told.lines.size(), 1u);
  EXPECT_NE(told.lines[0].find("53"), std::string::npos) << told.lines[0];
  // 80 x 25 cells with two bytes each.
  EXPECT_EQ(fs::file_size(*options.screenshot), 4000u);
}

// A refused open() tells the reason itself and returns null, so the caller has nothing more to
// report. The font is looked for before the recording is started, which leaves the directory
// empty.
TEST(OutputStack, AMissingFontRefusesTheRunBeforeAnyFileIsMade) {
  TempDir dir;
  Options options = headlessOptions();
  options.screenshot = (dir.path / "shot.png").string();
  options.font = (dir.path / "no-such-font.psf").string();
  options.record = (dir.path / "run.cast").string();
  Told told;
  EXPECT_EQ(OutputStack::open(options, noEnvironment(), told.tell()), nullptr);
  ASSERT_EQ(told.lines.size(), 1u);
  EXPECT_EQ(told.lines[0].rfind("cannot make a PNG screenshot: ", 0), 0u) << told.lines[0];
  EXPECT_TRUE(fs::is_empty(dir.path));
}

}  // namespace
}  // namespace intro
