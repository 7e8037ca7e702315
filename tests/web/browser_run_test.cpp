// The web edition's run, natively: the same code the WebAssembly module runs, checked
// for its frames and ticks, its ends and the block it keeps, and for its in-memory disk.
#include "web/browser_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "steps/module_header.h"
#include "web/memory_disk.h"

namespace intro {
namespace {

// The directory is a string macro, joined to the file name when compiling. A file that cannot be
// opened gives an empty vector here and no error of its own.
std::vector<std::uint8_t> sampleArticle() {
  std::ifstream in(INTRO_SAMPLE_DISK "/R2.ASC", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each line ends in CR LF, the last one too: a count of 2 gives "Regel 1", CR LF, "Regel 2", CR
// LF.
std::vector<std::uint8_t> linesOf(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Regel " + std::to_string(i) + "\r\n";
  return {text.begin(), text.end()};
}

// Only the ticks are taken out, so a run's whole timeline can be compared in one check, with the
// number of frames included.
std::vector<std::uint32_t> ticksOf(const BrowserRun& run) {
  std::vector<std::uint32_t> ticks;
  for (const RecordedFrame& frame : run.frames) ticks.push_back(frame.tick);
  return ticks;
}

TEST(BrowserRun, KeepsEveryFrameWithItsTickAndTheBlockTheModuleWouldGet) {
  // A second is 18 ticks, so the two long waits run from 0 to 18 and from 26 to 44.
  const BrowserRun run = runInBrowser(sampleArticle(), DisplayKind::vga);
  EXPECT_EQ(run.outcome.end, IntroOutcome::End::handedOver);
  // The status line, 1 s, the eight reveal steps a tick apart, 1 s, the notice.
  EXPECT_EQ(ticksOf(run), (std::vector<std::uint32_t>{0, 18, 19, 20, 21, 22, 23, 24, 25, 26, 44}));
  ASSERT_TRUE(run.block.has_value());
  // The serialized block is compared byte for byte, so a field that changes its place, width or
  // byte order fails here.
  const std::array<std::uint8_t, 18> vga = {0x80, 0x02, 0xE0, 0x01, 0x00, 0x00, 0x40, 0x41, 0x02,
                                            0x00, 0x01, 0x00, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(run.block->serialize(), vga);
}

TEST(BrowserRun, EndsAsTheProgramDoesOnEachDisplayAndError) {
  struct Case {
    const char* what;
    std::optional<std::vector<std::uint8_t>> article;
    DisplayKind kind;
    IntroOutcome::End end;
    ErrorNumber error;
    std::int16_t displayBits;
  };
  // The display bits count only where the run hands over; the 0 in the two fatal cases is never
  // compared.
  const Case cases[] = {
      {"monochrome", sampleArticle(), DisplayKind::mda, IntroOutcome::End::handedOver, 0, 3},
      {"21 lines", linesOf(21), DisplayKind::vga, IntroOutcome::End::fatalError, 9, 0},
      {"no article", std::nullopt, DisplayKind::cga, IntroOutcome::End::fatalError, 53, 0},
  };
  for (const Case& c : cases) {
    const BrowserRun run = runInBrowser(c.article, c.kind);
    EXPECT_EQ(run.outcome.end, c.end) << c.what;
    EXPECT_EQ(run.outcome.error.number, c.error) << c.what;
    // A block has to exist exactly when the run hands over, so a fatal end must leave none behind.
    EXPECT_EQ(run.block.has_value(), c.end == IntroOutcome::End::handedOver) << c.what;
    if (run.block) {
      EXPECT_EQ(run.block->displayBits, c.displayBits) << c.what;
    }
    ASSERT_FALSE(run.frames.empty()) << c.what;
  }
}

TEST(MemoryDisk, FindsNamesWhateverTheirCaseAndMissesAsAFileNotFound) {
  MemoryDisk disk;
  disk.put("R2.ASC", {'a', 'b', 'c'});
  // The name was stored in capitals and is asked for in small letters.
  FileSystem::OpenResult found = disk.openForReading("r2.asc");
  ASSERT_TRUE(found.file);
  std::array<std::uint8_t, 8> into{};
  // The buffer has room for 8 bytes but the file has 3. The second read continues after them and
  // returns 0, which is how the end of the file shows.
  EXPECT_EQ(found.file->read(into).bytes, 3u);
  EXPECT_EQ(found.file->read(into).bytes, 0u);
  const FileSystem::OpenResult missing = disk.openForReading("MAIN.TBC");
  EXPECT_FALSE(missing.file);
  // The missing name must map to 53, the same number the run without an article ends with above.
  EXPECT_EQ(errorNumberFor(missing.failure), 53);
}

TEST(MemoryDisk, TheStandInModulePassesEveryCheckOnAnyMachine) {
  const std::vector<std::uint8_t> module = standInModule();
  EXPECT_EQ(checkModuleHeader(module, ModuleHost{0, false}), ModuleFault::none);
  EXPECT_EQ(checkModuleLength(*ModuleHeader::parse(module), module.size()), ModuleFault::none);
}

}  // namespace
}  // namespace intro
