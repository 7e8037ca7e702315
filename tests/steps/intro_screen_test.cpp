#include "steps/intro_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "steps/article.h"
#include "steps/program_sequence.h"
#include "support/fakes.h"
#include "support/module_fixtures.h"
#include "support/screen_grid.h"

namespace intro {
namespace {

using testing::Grid;

// Slot k of the test article: 52 characters that differ from slot to slot and from column
// to column, except slot 10 (short, so that the notice shadow meets spaces), slot 16
// (empty) and slot 17 (never shown).
std::string slot(int k) {
  if (k == 10) return "kort";
  if (k == 16) return "";
  if (k == 17) return std::string(52, '\x9C');
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string out;
  for (int i = 1; i <= 52; ++i) out += alphabet[static_cast<std::size_t>((i + 5 * k) % 52)];
  out[0] = static_cast<char>(0x80 + k);  // a code page 437 letter marks the slot's start
  return out;
}

std::string articleFile() {
  std::string bytes;
  for (int k = 1; k <= 17; ++k) bytes += slot(k) + "\r\n";
  return bytes;
}

// Slot n's character in column c of its row, or a space where the slot is shorter.
std::uint8_t articleChar(int row, int column) {
  const std::string s = slot(row - 3);
  const auto i = static_cast<std::size_t>(column - 16);
  return i < s.size() ? static_cast<std::uint8_t>(s[i]) : ' ';
}

// A world with a fit, empty main module, so that a run ends at the hand-over.
struct IntroRun : testing::TestWorld {
  IntroRun() { files.add("MAIN.TBC", testing::moduleFile(testing::headerFor({}), {})); }
};

// The title screen over the sample article when the main module takes over: the glyphs,
// and the colours by the legend below.
constexpr std::array<std::string_view, 25> kTitleScreen = {
    "█                              KOR Merelblad Nr. 7                             █",
    "│                                                                              │",
    "│            ╔═════════════════════════════════════════════════════╗           │",
    "│            ║ Beste leden en lezers,                              ║           │",
    "│            ║                                                     ║           │",
    "│            ║ Voor u ligt alweer nummer 7 van ons diskblad. Dank  ║           │",
    "│            ║ aan iedereen die kopij instuurde: nooit eerder was  ║           │",
    "│            ║ de stapel bijdragen zo hoog. Daardoor is deze       ║           │",
    "│            ║ uitgave één ╔═════════════════════════╗aakten.      ║           │",
    "│            ║             ║Deze programmadiskette en║             ║           │",
    "│            ║ In dit numme║alle programma's daarop  ║e printers,  ║           │",
    "│            ║ het vervolg ║zijn auteursrechtelijk   ║ tips voor   ║           │",
    "│            ║ een snellere║beschermd. Het maken van ║ubriek met   ║           │",
    "│            ║ vragen van l║kopieën voor anderen is  ║ rubrieken   ║           │",
    "│            ║ blijven welk║illegaal en strafbaar.   ║het café.    ║           │",
    "│            ║             ╚═════════════════════════╝             ║           │",
    "│            ║ Vergeet niet een reservekopie van uw schijven te    ║           │",
    "│            ║ maken. Veel leesplezier en tot het volgende nummer! ║           │",
    "│            ║                               De redactie           ║           │",
    "│            ║                                                     ║           │",
    "│            ║ (C) KOR Merelblad. Alle rechten voorbehouden.       ║           │",
    "│            ╚═════════════════════════════════════════════════════╝           │",
    "│                                                                              │",
    "│                                                                              │",
    "█  Deze diskette is gecontroleerd:  McAfee (v. 8.7V95) SCAN: No Viruses Found  █",
};
constexpr std::array<std::string_view, 25> kTitleColours = {
    "bGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGb",
    "cRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRc",
    "cRRRRRRRRRRRRYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYRRRRRRRRRRRc",
    "cRRRRRRRRRRRRYYWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYssRRRRRRRRRc",
    "cRRRRRRRRRRRRYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYssRRRRRRRRRc",
    "cRRRRRRRRRRRRYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYYssRRRRRRRRRc",
    "cRRRRRRRRRRRRYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYYssRRRRRRRRRc",
    "cRRRRRRRRRRRRYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYssRRRRRRRRRc",
    "cGGGGGGGGGGGGYYWWWWWWWWWWWWNNNNNNNNNNNNNNNNNNNNNNNNNNNWWWWWWWYYYYYYYssGGGGGGGGGc",
    "cGGGGGGGGGGGGYYYYYYYYYYYYYYNNNNNNNNNNNNNNNNNNNNNNNNNNNssYYYYYYYYYYYYssGGGGGGGGGc",
    "cGGGGGGGGGGGGYYWWWWWWWWWWWWNNNNNNNNNNNNNNNNNNNNNNNNNNNssWWWWWWWWWYYYssGGGGGGGGGc",
    "cGGGGGGGGGGGGYYWWWWWWWWWWWWNNNNNNNNNNNNNNNNNNNNNNNNNNNssWWWWWWWWYYYYssGGGGGGGGGc",
    "cGGGGGGGGGGGGYYWWWWWWWWWWWWNNNNNNNNNNNNNNNNNNNNNNNNNNNssWWWWWWWWYYYYssGGGGGGGGGc",
    "cGGGGGGGGGGGGYYWWWWWWWWWWWWNNNNNNNNNNNNNNNNNNNNNNNNNNNssWWWWWWWWYYYYssGGGGGGGGGc",
    "cGGGGGGGGGGGGYYWWWWWWWWWWWWNNNNNNNNNNNNNNNNNNNNNNNNNNNssWWWWWWWYYYYYssGGGGGGGGGc",
    "cGGGGGGGGGGGGYYYYYYYYYYYYYYNNNNNNNNNNNNNNNNNNNNNNNNNNNssYYYYYYYYYYYYssGGGGGGGGGc",
    "cBBBBBBBBBBBBYYWWWWWWWWWWWWWWsssssssssssssssssssssssssssWWWWWWWYYYYYssBBBBBBBBBc",
    "cBBBBBBBBBBBBYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYssBBBBBBBBBc",
    "cBBBBBBBBBBBBYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYssBBBBBBBBBc",
    "cBBBBBBBBBBBBYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYssBBBBBBBBBc",
    "cBBBBBBBBBBBBYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYssBBBBBBBBBc",
    "cBBBBBBBBBBBBYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYssBBBBBBBBBc",
    "cBBBBBBBBBBBBBBsssssssssssssssssssssssssssssssssssssssssssssssssssssssBBBBBBBBBc",
    "cBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBc",
    "bGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGb",
};
const Grid::Legend kTitleLegend = {
    {'b', 0x01},  // blue blocks in the bars' corners
    {'c', 0x0B},  // cyan sides
    {'G', 0x70},  // grey: the bars and the middle band
    {'R', 0x40},  // red band
    {'B', 0x10},  // blue band
    {'Y', 0x6E},  // the article window, yellow on brown
    {'W', 0x6F},  // the article's text, white on brown
    {'N', 0x1F},  // the notice, white on blue
    {'s', 0x08},  // shadows, dark grey on black
};

std::string sampleArticle() {
  std::ifstream in(INTRO_SAMPLE_DISK "/R2.ASC", std::ios::binary);
  EXPECT_TRUE(in) << INTRO_SAMPLE_DISK;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(IntroScreen, TheSampleDiskEndsOnTheTitleScreenPicture) {
  IntroRun run;
  run.files.add("R2.ASC", sampleArticle());
  ASSERT_EQ(run.runIntro().end, IntroOutcome::End::handedOver);
  const Grid golden = Grid::picture(kTitleScreen, kTitleColours, kTitleLegend);
  EXPECT_EQ(testing::differences(run.rt.screen, golden), "")
      << "the screen is:\n"
      << Grid::drawn(run.rt.screen, kTitleLegend);
}

// With slots that differ in every column: each shadow cell keeps the article character
// under it, the short slot 10 leaves the shadow on spaces, and slot 17 never shows.
TEST(IntroScreen, TheNoticeShadowKeepsTheArticleUnderItAndSlot17StaysHidden) {
  IntroRun run;
  run.files.add("R2.ASC", articleFile());
  ASSERT_EQ(run.runIntro().end, IntroOutcome::End::handedOver);
  const TextScreen& s = run.rt.screen;
  for (int c = 16; c <= 67; ++c) {
    EXPECT_EQ(s.cell(4, c), (ScreenCell{articleChar(4, c), 0x6F})) << "a full slot, column " << c;
  }
  for (int r = 10; r <= 16; ++r) {
    for (int c = 55; c <= 56; ++c) {
      EXPECT_EQ(s.cell(r, c), (ScreenCell{articleChar(r, c), 0x08})) << r << ',' << c;
    }
  }
  for (int c = 30; c <= 56; ++c) {
    EXPECT_EQ(s.cell(17, c), (ScreenCell{articleChar(17, c), 0x08})) << c;
  }
  // The characters 40 and 41 of slot 7 and 15 of slot 14, as the notice shadow shows them.
  EXPECT_EQ(s.cell(10, 55).character, static_cast<std::uint8_t>(slot(7)[39]));
  EXPECT_EQ(s.cell(17, 30).character, static_cast<std::uint8_t>(slot(14)[14]));
  EXPECT_EQ(s.cell(13, 55), (ScreenCell{' ', 0x08}));
  for (int c = 15; c <= 67; ++c) {
    EXPECT_EQ(s.cell(19, c), (ScreenCell{' ', 0x6E})) << "empty slot 16, column " << c;
    EXPECT_EQ(s.cell(20, c), (ScreenCell{' ', 0x6E})) << "slot 17, column " << c;
  }
}

bool slotShown(const TextScreen& s, int k) {
  const std::string text = slot(k);
  return s.cell(k + 3, 16) == ScreenCell{static_cast<std::uint8_t>(text[0]), 0x6F};
}

TEST(IntroScreen, RevealsInPairsFromTheOutsideInBetweenTheWaits) {
  IntroRun run;
  run.files.add("R2.ASC", articleFile());
  ASSERT_EQ(run.runIntro().end, IntroOutcome::End::handedOver);
  const auto& frames = run.display.frames;
  // Ten frames before the waits, the finished title screen, and the same screen again as
  // the final frame at the hand-over.
  ASSERT_EQ(frames.size(), 12u);
  const std::vector<std::uint32_t> gaps{18, 1, 1, 1, 1, 1, 1, 1, 1, 18, 0};
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].tick - frames[i - 1].tick, gaps[i - 1]) << "before frame " << i;
  }
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(frames[i].kind, FrameKind::beforeWait) << i;
  EXPECT_EQ(frames[10].kind, FrameKind::finished);
  EXPECT_EQ(frames[11].kind, FrameKind::final);
  EXPECT_EQ(frames[11].screen.state(), frames[10].screen.state());

  // Frame 0: the background and bars, no window yet.
  EXPECT_EQ(frames[0].screen.cell(3, 14), (ScreenCell{' ', 0x40}));
  EXPECT_EQ(frames[0].screen.cell(25, 4), (ScreenCell{'D', 0x70}));
  // Frames 1 to 8: the window, and one more pair of slots (k, 17 - k) each time; slot 16
  // is empty, so its row stays blank.
  for (int k = 1; k <= 8; ++k) {
    const TextScreen& s = frames[static_cast<std::size_t>(k)].screen;
    EXPECT_EQ(s.cell(3, 14), (ScreenCell{201, 0x6E})) << k;
    for (int j = 1; j <= 8; ++j) {
      const bool shown = j <= k;
      EXPECT_EQ(slotShown(s, j), shown) << "frame " << k << " slot " << j;
      if (17 - j != 16 && 17 - j != 10) {
        EXPECT_EQ(slotShown(s, 17 - j), shown) << "frame " << k << " slot " << 17 - j;
      }
    }
    EXPECT_EQ(s.cell(21, 16).character, ' ') << k;
  }
  // Frame 9: the copyright line, no notice yet; the final frame adds the notice.
  EXPECT_EQ(frames[9].screen.cell(21, 16), (ScreenCell{'(', 0x6E}));
  EXPECT_NE(frames[9].screen.cell(9, 28).attribute, 0x1F);
  EXPECT_EQ(frames[10].screen.cell(9, 28), (ScreenCell{201, 0x1F}));
}

TEST(IntroScreen, LongSlotsAndControlCodesLandByTheTextScreenRules) {
  testing::TestWorld w;
  Runtime& rt = w.rt;
  auto pattern = [](std::size_t n, char first) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(first + i % 20);
    return s;
  };
  ArticleLines lines{};
  lines[1] = pattern(60, 'a');   // row 4 from column 16 over frame, shadow and band
  lines[2] = pattern(70, 'A');   // does not fit after column 16: starts on row 6
  lines[4] = pattern(100, '0');  // longer than a row: from row 7, column 16, into row 8
  lines[14] = "x\ry";            // row 17; the CR goes on at row 18, column 1
  lines[15] = "ab\tc\nde";       // row 18; the tab runs to column 24, the LF to row 19
  drawIntroScreen(rt, lines);
  const TextScreen& s = rt.screen;
  auto at = [&](int r, int c) { return s.cell(r, c); };
  auto article = [](char ch) { return ScreenCell{static_cast<std::uint8_t>(ch), 0x6F}; };

  for (int c = 16; c <= 75; ++c) EXPECT_EQ(at(4, c), article(lines[1][c - 16])) << c;
  EXPECT_EQ(at(4, 76), (ScreenCell{' ', 0x40}));
  EXPECT_EQ(at(5, 16), (ScreenCell{' ', 0x6E}));
  for (int c = 1; c <= 70; ++c) EXPECT_EQ(at(6, c), article(lines[2][c - 1])) << c;
  EXPECT_EQ(at(6, 71), (ScreenCell{' ', 0x40}));
  EXPECT_EQ(at(6, 80), (ScreenCell{179, 0x0B}));
  for (int c = 16; c <= 80; ++c) EXPECT_EQ(at(7, c), article(lines[4][c - 16])) << c;
  for (int c = 1; c <= 35; ++c) EXPECT_EQ(at(8, c), article(lines[4][c + 64])) << c;
  EXPECT_EQ(at(8, 36), (ScreenCell{' ', 0x6E}));

  EXPECT_EQ(at(17, 16), article('x'));
  EXPECT_EQ(at(18, 1), article('y'));
  EXPECT_EQ(at(18, 16), article('a'));
  EXPECT_EQ(at(18, 17), article('b'));
  for (int c = 18; c <= 24; ++c) EXPECT_EQ(at(18, c), article(' ')) << c;
  EXPECT_EQ(at(18, 25), article('c'));
  EXPECT_EQ(at(18, 26), (ScreenCell{' ', 0x6E}));
  EXPECT_EQ(at(19, 1), article('d'));
  EXPECT_EQ(at(19, 2), article('e'));
  EXPECT_EQ(at(19, 3), (ScreenCell{' ', 0x10}));
}

std::string rowText(const TextScreen& s, int row) {
  std::string out;
  for (int c = 1; c <= 80; ++c) out += static_cast<char>(s.cell(row, c).character);
  return out;
}

TEST(RunIntro, AMissingArticleEndsTheProgramBeforeAnythingIsDrawn) {
  IntroRun run;
  const IntroOutcome outcome = run.runIntro();
  EXPECT_EQ(outcome.end, IntroOutcome::End::fatalError);
  EXPECT_EQ(outcome.error, (RunError{err::kFileNotFound, pos::kArticleOpen}));
  ASSERT_EQ(run.display.frames.size(), 1u);
  EXPECT_EQ(run.display.frames[0].kind, FrameKind::final);
  EXPECT_EQ(rowText(run.rt.screen, 1), std::string(80, ' '));
  EXPECT_EQ(rowText(run.rt.screen, 2).substr(0, 27), "Error 53  at pgm-ctr: 512  ");
  EXPECT_EQ(run.rt.screen.mode(), (DisplayMode{0, false}));  // the probe never ran
}

TEST(RunIntro, ArticleFailuresAreFatalWithTheirStep) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t failAfter;
    RunError error;
  };
  std::string twentyOne;
  for (int i = 1; i <= 21; ++i) twentyOne += "regel\r\n";
  const Case cases[] = {
      {"21 lines", twentyOne, SIZE_MAX, {err::kSubscriptOutOfRange, pos::kArticleStore}},
      {"read fault", "A\r\nB\r\n", 4, {72, pos::kArticleRead}},
  };
  for (const Case& c : cases) {
    IntroRun run;
    run.files.add("R2.ASC", c.bytes);
    run.files.files["R2.ASC"].readFailure = IoFailure::critical(11);
    run.files.files["R2.ASC"].failAfter = c.failAfter;
    const IntroOutcome outcome = run.runIntro();
    EXPECT_EQ(outcome.end, IntroOutcome::End::fatalError) << c.what;
    EXPECT_EQ(outcome.error, c.error) << c.what;
    EXPECT_EQ(run.display.frames.size(), 1u) << c.what;
  }
}

TEST(SampleDisk, HoldsSixteenShortLinesWithCrLfEnds) {
  const std::string bytes = sampleArticle();
  ASSERT_FALSE(bytes.empty());
  EXPECT_TRUE(bytes.ends_with("\r\n"));
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
  testing::TestWorld w;
  w.files.add("R2.ASC", bytes);
  ArticleLines lines{};
  loadArticle(w.rt, w.files, lines);
  bool accented = false;
  for (int k = 1; k <= 16; ++k) {
    EXPECT_LE(lines[k].size(), 52u) << k;
    for (char ch : lines[k]) accented = accented || static_cast<unsigned char>(ch) >= 0x80;
  }
  EXPECT_FALSE(lines[1].empty());
  EXPECT_FALSE(lines[16].empty());
  EXPECT_EQ(lines[17], "");
  EXPECT_TRUE(accented);
}

}  // namespace
}  // namespace intro
