/*
 * Runs the intro's main sequence on fakes and checks what it leaves behind: the graphics mode
 * found by probing, the values handed to the next module, the frames shown and the outcome.
 * TestWorld holds the runtime, the files and the starter; a test adds the files the run will open
 * before it calls runIntro. One test puts these parts together itself, to relate file opens and
 * the module's start to the number of frames shown so far. The byte layout of HandOverBlock is
 * checked on its own.
 */
#include "steps/program_sequence.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "steps/hand_over.h"
#include "support/fakes.h"
#include "support/module_fixtures.h"

namespace intro {
namespace {

struct ProbeResult {
  DisplayKind kind;
  // A float, as in HandOverBlock, where the mode takes four bytes.
  float mode;
  std::int16_t width, height;
};

class ProbeTest : public ::testing::TestWithParam<ProbeResult> {};

TEST_P(ProbeTest, EndsInTheHighestAcceptedModeAndMeasuresIt) {
  const ProbeResult expected = GetParam();
  testing::TestWorld w(defaultStartUp(expected.kind));
  Runtime& rt = w.rt;
  rt.screen.setScreenMode(0, 0, 0);
  HandOverBlock block;
  probeGraphicsModes(rt, block);
  EXPECT_EQ(block.graphicsMode, expected.mode);
  EXPECT_EQ(block.pixelWidth, expected.width);
  EXPECT_EQ(block.pixelHeight, expected.height);
  EXPECT_EQ(rt.screen.mode().number, static_cast<int>(expected.mode));
  // No error handler may stay set or active after probing, or it could catch errors raised by
  // later steps.
  EXPECT_FALSE(rt.trap.handler().has_value());
  EXPECT_FALSE(rt.trap.handlerActive());
}

// CGA and Hercules both end in mode 2 but with different sizes, so the mode number alone does not
// give the size. MDA ends in no graphics mode, and its zeros say so.
INSTANTIATE_TEST_SUITE_P(EveryDisplayKind, ProbeTest,
                         ::testing::Values(ProbeResult{DisplayKind::vga, 12, 640, 480},
                                           ProbeResult{DisplayKind::mcga, 11, 640, 480},
                                           ProbeResult{DisplayKind::ega, 9, 640, 350},
                                           ProbeResult{DisplayKind::egaMono, 10, 640, 350},
                                           ProbeResult{DisplayKind::cga, 2, 640, 200},
                                           ProbeResult{DisplayKind::hercules, 2, 720, 348},
                                           ProbeResult{DisplayKind::mda, 0, 0, 0}),
                         [](const auto& param) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so hyphens have to go.
                           std::string name(displayKindName(param.param.kind));
                           std::erase(name, '-');
                           return name;
                         });

TEST(Probe, OnMdaTheScreenIsLeftAsItWas) {
  StartUpDisplay start = defaultStartUp(DisplayKind::mda);
  start.cursor = {7, 3};
  testing::TestWorld w(start);
  Runtime& rt = w.rt;
  // Five letters from column 3 fill columns 3 to 7 and leave the cursor at column 8, where it must
  // still be after the probe.
  rt.screen.printText("shell");
  rt.screen.setScreenMode(0, 0, 0);
  HandOverBlock block;
  probeGraphicsModes(rt, block);
  EXPECT_EQ(rt.screen.cell(7, 3).character, 's');
  EXPECT_EQ(rt.screen.cursor(), (Position{7, 8}));
}

TEST(RunIntro, FillsTheHandOverValuesAndReturnsToAnEightyColumnTextMode) {
  StartUpDisplay start = defaultStartUp(DisplayKind::vga);
  // Starting with 40 columns gives the check for 80 at the end its worth: the run has to set the
  // width, not inherit it.
  start.columns = 40;
  testing::TestWorld w(start);
  w.files.add("R2.ASC", "A\r\n");
  w.files.add("MAIN.TBC", testing::moduleFile(testing::headerFor({}), {}));
  const IntroOutcome outcome = w.runIntro();
  ASSERT_EQ(outcome.end, IntroOutcome::End::handedOver);
  const HandOverBlock expected{640, 480, 12.0f, 2, 1, 67, 0.0f};
  EXPECT_EQ(outcome.block, expected);
  ASSERT_TRUE(w.starter.started);
  // Reads the values back from the image given to the starter, since a correct outcome.block alone
  // would not show that they were delivered.
  EXPECT_EQ(HandOverBlock::parse(w.starter.started->image), expected);
  EXPECT_TRUE(w.rt.screen.mode().isText());
  EXPECT_EQ(w.rt.screen.columns(), 80);
}

// Notes how many frames the display had been given when each file was opened.
class OpenLog final : public FileSystem {
 public:
  OpenLog(FileSystem& inner, const testing::FrameLog& display) : inner_(inner), display_(display) {}
  OpenResult openForReading(std::string_view name) override {
    // Noted before the call goes on to the inner file system, so a failed open counts too. A
    // second open of the same name replaces the first count.
    framesAtOpen[std::string(name)] = display_.frames.size();
    return inner_.openForReading(name);
  }
  std::map<std::string, std::size_t> framesAtOpen;

 private:
  // Both references are borrowed, so the file system and the display have to outlive the log.
  FileSystem& inner_;
  const testing::FrameLog& display_;
};

TEST(RunIntro, TheFinishedTitleScreenIsShownBeforeTheModuleIsOpenedOrStarted) {
  VirtualClock clock;
  testing::FrameLog display;
  testing::MemoryFileSystem files;
  testing::RecordingModuleStarter starter;
  files.add("R2.ASC", "A\r\n");
  files.add("MAIN.TBC", testing::moduleFile(testing::headerFor({}), {}));
  OpenLog opens(files, display);
  std::size_t framesAtStart = 0;
  // The count is taken at the moment of the start; after runIntro returns, it could not be told
  // whether the final frame came before or after it.
  starter.onStart = [&] { framesAtStart = display.frames.size(); };
  Runtime rt(defaultStartUp(DisplayKind::vga), clock, display);
  IntroPorts ports{opens, starter, 0x20};
  ASSERT_EQ(runIntro(rt, ports).end, IntroOutcome::End::handedOver);
  ASSERT_TRUE(starter.started);

  // Ten frames before the waits, then the finished title screen, before MAIN.TBC is read.
  ASSERT_EQ(opens.framesAtOpen.at("MAIN.TBC"), 11u);
  EXPECT_EQ(display.frames[10].kind, FrameKind::finished);
  // rt.screen is read after the whole run, so this also shows that the screen ends just as it was
  // in the finished frame.
  EXPECT_EQ(display.frames[10].screen.state(), rt.screen.state());
  // The final frame, for the screenshot and the recording, comes as the module starts.
  ASSERT_EQ(framesAtStart, 12u);
  EXPECT_EQ(display.frames[11].kind, FrameKind::final);
  EXPECT_EQ(display.frames[11].screen.state(), rt.screen.state());
}

TEST(RunIntro, AMissingMainModuleEndsWithTheReportOf53) {
  testing::TestWorld w;
  // With this file present, the module is what is missing, and the error position confirms it.
  w.files.add("R2.ASC", "A\r\n");
  const IntroOutcome outcome = w.runIntro();
  ASSERT_EQ(outcome.end, IntroOutcome::End::fatalError);
  EXPECT_EQ(outcome.error, (RunError{53, pos::kModuleOpen}));
  EXPECT_FALSE(w.starter.started);
  ASSERT_FALSE(w.display.frames.empty());
  EXPECT_EQ(w.display.frames.back().kind, FrameKind::final);
}

TEST(HandOverBlock, LaysOutEighteenLittleEndianBytes) {
  // The sizes add up as 2+2+4+2+2+2+4 = 18. 640 is 0x0280, stored as 80 02, and 12.0f is
  // 0x41400000, stored as 00 00 40 41.
  const HandOverBlock block{640, 480, 12.0f, 2, 1, 67, 0.0f};
  const auto bytes = block.serialize();
  const std::array<std::uint8_t, 18> expected{0x80, 0x02, 0xE0, 0x01, 0x00, 0x00, 0x40, 0x41, 0x02,
                                              0x00, 0x01, 0x00, 0x43, 0x00, 0,    0,    0,    0};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(HandOverBlock::parse(bytes), block);
}

}  // namespace
}  // namespace intro
