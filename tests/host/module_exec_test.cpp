/*
 * Tests the steps that start a module's code and hand the image over to it. startError feeds code
 * from a memory file through a starter's takeCode and start and turns the outcome into an error
 * number. The other tests cover the receiving side: reading the image from a descriptor, and
 * recovering terminal settings and drawing capabilities from a TerminalHandBack.
 */
#include "host/module_exec.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/run_error.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace intro {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) {
  return {s.begin(), s.end()};
}

// The running test is itself a valid executable for this machine, whatever machine that is.
Bytes ownExecutable() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns 0 when start comes back without a failure. In exec mode a successful start would replace
// the test process, so that mode is used here only with code that must be refused.
ErrorNumber startError(ModuleStarter& starter, const Bytes& code) {
  testing::MemoryFileSystem files;
  files.add("MAIN.TBC", std::string(code.begin(), code.end()));
  const auto file = files.openForReading("MAIN.TBC").file;
  try {
    const auto size = static_cast<std::uint32_t>(code.size());
    // A short take gets a number other than kModuleNotFit, so it cannot pass for the refusal that
    // a test expects.
    if (starter.takeCode(*file, size) != size) return err::kIllegalFunctionCall;
    ImageFrame image;
    image.head = bytesOf("image");
    image.tailAt = image.head.size();
    starter.start(image);
  } catch (const ServiceFailure& failure) {
    return failure.number;
  }
  return 0;
}

TEST(ModuleExec, StartsScriptsAndExecutablesOfThisMachineOnly) {
  const Bytes self = ownExecutable();
  // A 64-bit ELF header has 64 bytes, so the bytes changed below and the cut at 40 all lie inside
  // the file.
  ASSERT_GT(self.size(), 64u);
  Bytes otherMachine = self;
  // XOR with a value other than zero always changes the byte: 0x3E, for x86-64, becomes 0x64.
  otherMachine[18] ^= 0x5A;  // e_machine
  Bytes otherClass = self;
  // Class 1 is 32-bit and 2 is 64-bit, so the swap always gives the other one.
  otherClass[4] = otherClass[4] == 2 ? 1 : 2;  // EI_CLASS
  struct Case {
    const char* name;
    Bytes code;
    bool startable;
  };
  const Case cases[] = {
      {"script", bytesOf("#!/bin/sh\n"), true},
      {"two bytes of script", bytesOf("#!"), true},
      {"this executable", self, true},
      {"another machine", otherMachine, false},
      {"another class", otherClass, false},
      {"cut-off ELF header", Bytes(self.begin(), self.begin() + 40), false},
      {"DOS executable", bytesOf("MZ\x90\x00"), false},
      {"empty", {}, false},
      {"text", bytesOf("echo hello\n"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isStartableCode(c.code), c.startable) << c.name;
}

// What descriptor 3 is now: 0 when closed.
ino_t handOverDescriptor() {
  struct stat st {};
  // The inode number tells one open file from another, so a descriptor replaced by a different
  // file is noticed, not just one that was closed.
  return ::fstat(kHandOverFd, &st) == 0 ? st.st_ino : 0;
}

TEST(ModuleExec, ACheckingStarterPreparesEverythingAndReturns) {
  ExecModuleStarter starter(StartMode::checkOnly, nullptr);
  const ino_t before = handOverDescriptor();
  // One starter is used three times in a row, so a check must leave nothing behind that spoils the
  // next.
  EXPECT_EQ(startError(starter, bytesOf("#!/bin/sh\nexit 0\n")), 0);
  EXPECT_EQ(startError(starter, ownExecutable()), 0);
  EXPECT_EQ(startError(starter, bytesOf("not a program")), 0) << "it is not to be started";
  EXPECT_EQ(handOverDescriptor(), before) << "descriptor 3 is left alone";
  ExecModuleStarter starting(StartMode::exec, nullptr);
  EXPECT_EQ(startError(starting, bytesOf("not a program")), err::kModuleNotFit);
  EXPECT_GT(starter.host().memoryAvailableBytes, 0u);
  EXPECT_TRUE(starter.host().coprocessorPresent);
  const TerminalHandBack headless = starter.terminalHandBack();
  EXPECT_TRUE(headless.headless);
  EXPECT_FALSE(headless.alternateScreen);
  EXPECT_TRUE(headless.settings.empty());
}

TEST(ModuleExec, ReadsTheImageFromItsStartWhateverTheOffset) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "piped", 5), 5);
  ::close(fds[1]);
  // A pipe cannot be rewound or asked for its size, so the image has to be read until the end.
  // That end comes only because the writing side was closed first; otherwise this call would wait.
  EXPECT_EQ(readHandOverImage(fds[0]).value(), bytesOf("piped"));
  ::close(fds[0]);

  const testing::TempDir dir;
  const std::string path = (dir.path / "image").string();
  const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(file, 0);
  ::unlink(path.c_str());
  // The name is already gone, but the file lives on until its descriptor is closed.
  ASSERT_EQ(::write(file, "0123456789", 10), 10);  // the offset is now at the end
  EXPECT_EQ(readHandOverImage(file).value(), bytesOf("0123456789"));
  ::close(file);

  const Result<std::vector<std::uint8_t>> closed = readHandOverImage(-1);
  ASSERT_FALSE(closed);
  // Descriptor -1 is never open, so the failure must carry both the system's error number and its
  // text.
  EXPECT_EQ(closed.failure().errnoValue, EBADF);
  EXPECT_EQ(closed.failure().what, std::strerror(EBADF));
}

TEST(ModuleExec, TerminalSettingsComeBackOnlyAsAWholeRecord) {
  termios settings{};
  settings.c_lflag = ECHO | ICANON;
  TerminalHandBack handBack;
  handBack.settings.resize(sizeof settings);
  std::memcpy(handBack.settings.data(), &settings, sizeof settings);
  const std::optional<termios> back = startUpSettingsOf(handBack);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->c_lflag, settings.c_lflag);
  // One byte less than a termios is no longer a whole record and must give nothing rather than
  // half-filled settings.
  handBack.settings.pop_back();
  EXPECT_FALSE(startUpSettingsOf(handBack));
}

TEST(ModuleExec, TheDrawingCapabilitiesGoOverByTheirCodes) {
  struct Case {
    std::uint8_t code;
    std::optional<ColorDepth> depth;
  };
  // Codes 0 and 7 lie just outside the known range of 1 to 6. The codes do not follow the number
  // of colours: 6 is ansi8, below ansi16 at 3.
  const Case cases[] = {
      {0, std::nullopt},       {1, ColorDepth::none},     {2, ColorDepth::monochrome},
      {3, ColorDepth::ansi16}, {4, ColorDepth::xterm256}, {5, ColorDepth::truecolor},
      {6, ColorDepth::ansi8},  {7, std::nullopt},
  };
  for (const Case& c : cases) {
    TerminalHandBack handBack;
    handBack.colourDepth = c.code;
    // The two flags are always opposite, so mixing them up would show: code 3 has erase on and
    // update off, code 4 the reverse.
    handBack.backColourErase = c.code % 2 == 1;
    handBack.synchronizedUpdate = c.code % 2 == 0;
    const std::optional<TerminalCaps> caps = drawingCapsOf(handBack);
    ASSERT_EQ(caps.has_value(), c.depth.has_value()) << int{c.code};
    if (!caps) continue;
    EXPECT_EQ(caps->depth, *c.depth) << int{c.code};
    EXPECT_EQ(caps->backColorErase, handBack.backColourErase) << int{c.code};
    EXPECT_EQ(caps->synchronizedUpdate, handBack.synchronizedUpdate) << int{c.code};
  }
  // A headless run tells nothing about drawing.
  ExecModuleStarter headless(StartMode::checkOnly, nullptr, TerminalCaps{});
  EXPECT_FALSE(drawingCapsOf(headless.terminalHandBack()));
}

}  // namespace
}  // namespace intro
