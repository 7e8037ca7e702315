/*
 * Drives a TextScreen through locate, setColors, printText, endLine and setScreenMode, then reads
 * the cells, cursor and attribute back. Much of it concerns the pending wrap: a character in the
 * last column of row 24 or 25 does not scroll at once but leaves the scroll to the next output,
 * and a locate in between cancels it. Rows 1 to 24 scroll, while row 25 stays in place. Rows and
 * columns count from 1.
 */
#include "runtime/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/run_error.h"
#include "support/runtime_fakes.h"

namespace intro {
namespace {

// The start-up display is in another variant of the text mode, so setScreenMode(0, 0, 0) is a real
// mode change and leaves a cleared screen with the cursor at 1,1.
TextScreen textMode0(int columns = 80) {
  StartUpDisplay start = defaultStartUp(DisplayKind::vga);
  start.columns = columns;
  TextScreen screen(start);
  screen.setScreenMode(0, 0, 0);
  return screen;
}

std::string rowText(const TextScreen& s, int row) {
  std::string out;
  // The width comes from the screen, so a 40-column mode gives 40 characters.
  for (int c = 1; c <= s.columns(); ++c) out += static_cast<char>(s.cell(row, c).character);
  return out;
}

TEST(TextScreen, SixHundredFortySpacesFromRow17EndInPendingWrapWithoutScroll) {
  TextScreen s = textMode0();
  s.locate(1, 1);
  s.printText("top");
  s.locate(17, 1);
  s.setColors(0, 9);
  // 640 spaces are eight rows of 80, so they fill rows 17 to 24 exactly and end in the last column
  // of row 24.
  s.printText(std::string(640, ' '));
  EXPECT_TRUE(s.pendingWrap());
  EXPECT_EQ(rowText(s, 1).substr(0, 3), "top");
  // Background 9 is folded to 1, which gives 0x10 with foreground 0.
  EXPECT_EQ(s.cell(24, 80).attribute, 0x10);
  s.locate(5, 5);  // the deferred scroll is cancelled for good
  EXPECT_FALSE(s.pendingWrap());
  EXPECT_EQ(rowText(s, 1).substr(0, 3), "top");
}

TEST(TextScreen, BottomRightCharacterDefersScrollAndRow25Stays) {
  TextScreen s = textMode0();
  s.locate(25, 80);
  s.printText("X");
  EXPECT_TRUE(s.pendingWrap());
  // Column 0 of row 24 is where the cursor is reported while the wrap is pending, even though the
  // character went to row 25.
  EXPECT_EQ(s.cursor(), (Position{24, 0}));
  EXPECT_EQ(s.cell(25, 80).character, 'X');
}

TEST(TextScreen, PrintAfterPendingWrapScrollsFirstInTheColoursOfThatMoment) {
  TextScreen s = textMode0();
  s.locate(2, 1);
  s.printText("second");
  s.locate(24, 80);
  s.printText("Z");
  ASSERT_TRUE(s.pendingWrap());
  s.setColors(15, 4);
  // The pending scroll runs before the first letter is written, moving "second" from row 2 to row
  // 1 and Z from row 24 to row 23.
  s.printText("new");
  EXPECT_EQ(rowText(s, 1).substr(0, 6), "second");
  EXPECT_EQ(s.cell(23, 80).character, 'Z');
  EXPECT_EQ(rowText(s, 24).substr(0, 4), "new ");
  // Column 70 was not printed to; it has 0x4F because the row scrolled in takes the colours set
  // after the Z.
  EXPECT_EQ(s.cell(24, 70).attribute, 0x4F);
  EXPECT_EQ(s.cursor(), (Position{24, 4}));
}

TEST(TextScreen, FitRuleMovesShortTextsToANewRowAndLetsLongOnesWrap) {
  TextScreen s = textMode0();
  s.locate(1, 70);
  // Columns 70 to 80 leave room for 11 characters. 21 do not fit there but do fit in a whole row,
  // so the text starts at row 2 and ends before column 22.
  s.printText(std::string(21, 'a'));
  EXPECT_EQ(s.cell(2, 1).character, 'a');
  EXPECT_EQ(s.cell(1, 70).character, ' ');
  EXPECT_EQ(s.cursor(), (Position{2, 22}));

  s.locate(5, 70);
  // 81 characters fit in no row, so the text starts where it is: 11 on row 5 and 70 on row 6,
  // which leaves the cursor in column 71.
  s.printText(std::string(81, 'b'));
  EXPECT_EQ(s.cell(5, 70).character, 'b');
  EXPECT_EQ(s.cell(6, 70).character, 'b');
  EXPECT_EQ(s.cursor(), (Position{6, 71}));
}

TEST(TextScreen, EndLineOnRow25ScrollsAndLandsOnRow24) {
  TextScreen s = textMode0();
  s.locate(25, 1);
  s.printText("status");
  s.locate(1, 1);
  s.printText("gone");
  s.locate(25, 10);
  // The scroll pushes "gone" off row 1 and leaves "status" alone; the cursor lands on row 24, not
  // back on row 25.
  s.endLine();
  EXPECT_EQ(s.cursor(), (Position{24, 1}));
  EXPECT_EQ(rowText(s, 25).substr(0, 6), "status");
  EXPECT_NE(rowText(s, 1).substr(0, 4), "gone");
}

TEST(TextScreen, TextEndingInColumn80MovesTheFollowingLineEndOneRowFurther) {
  TextScreen s = textMode0();
  s.locate(3, 71);
  // Ten characters fill columns 71 to 80 and already move the cursor to row 4, so the line end
  // goes on to row 5 and leaves row 4 blank.
  s.printText(std::string(10, 'x'));
  EXPECT_EQ(s.cursor(), (Position{4, 1}));
  s.endLine();
  EXPECT_EQ(s.cursor(), (Position{5, 1}));

  s.locate(24, 80);
  s.printText("y");
  s.locate(1, 1);
  s.printText("keep");
  s.locate(24, 80);
  s.printText("y");
  s.endLine();  // pendingWrap: two scrolls
  EXPECT_EQ(s.cursor(), (Position{24, 1}));
  // The first scroll is the pending one and the second belongs to the line end, so y moves from
  // row 24 to row 22.
  EXPECT_EQ(s.cell(22, 80).character, 'y');
}

TEST(TextScreen, SetColorsFoldsBackgroundsAndSetsBlinkFromTheForeground) {
  struct Case {
    int fg, bg;
    std::uint8_t attribute;
  };
  // The background keeps its low three bits, so 12 becomes 4 and 15 becomes 7. Adding 16 to the
  // foreground sets blink: 31 on 8 is blink, 15 on 0, or 0x8F.
  const Case cases[] = {{0, 12, 0x40}, {0, 15, 0x70}, {14, 14, 0x6E}, {15, 1, 0x1F}, {8, 0, 0x08},
                        {7, 12, 0x47}, {0, 9, 0x10},  {31, 8, 0x8F},  {16, 7, 0xF0}};
  for (const Case& c : cases) {
    TextScreen s = textMode0();
    s.setColors(c.fg, c.bg);
    EXPECT_EQ(s.currentAttribute(), c.attribute) << c.fg << "," << c.bg;
  }
}

TEST(TextScreen, RefusedArgumentsRaiseFiveAndChangeNothing) {
  TextScreen s = textMode0();
  s.setColors(14, 1);
  s.locate(7, 9);
  s.printText("abc");
  // A full copy taken before the refused calls; each of them is compared with it, so a partial
  // change before the throw would show.
  const TextScreen before = s;
  const std::function<void()> refused[] = {
      [&] { s.locate(26, 1); },
      [&] { s.locate(1, 81); },
      [&] { s.locate(0, 5); },
      [&] { s.readChar(25, 81); },
      [&] { s.setColors(32, 0); },
      [&] { s.setColors(0, 16); },
      [&] { s.setColors(-1, 0); },
      [&] { s.setScreenMode(3); },
      [&] { s.setScreenMode(13); },
      [&] { s.setScreenMode(-1); },
      [&] { s.setScreenMode(0, 0, 4); },
      [&] { s.setScreenMode(0, 0, 0, -1); },
      [&] { s.setScreenMode(12, {}, 1); },
  };
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    EXPECT_EQ(testing::serviceError(refused[i]), err::kIllegalFunctionCall) << "case " << i;
    EXPECT_EQ(s.cursor(), before.cursor()) << "case " << i;
    EXPECT_EQ(s.currentAttribute(), before.currentAttribute()) << "case " << i;
    EXPECT_EQ(s.mode(), before.mode()) << "case " << i;
    EXPECT_EQ(s.cell(7, 9), before.cell(7, 9)) << "case " << i;
  }
  // An exception here would fail the test.
  s.locate(25, 1);  // the last row is a valid place
}

TEST(TextScreen, SameModeKeepsEverythingAndAModeChangeClears) {
  StartUpDisplay start = defaultStartUp(DisplayKind::vga);
  start.cursor = {10, 20};
  TextScreen s(start);
  s.printText("old");
  s.setScreenMode(0, 0, 0);  // from the colour variant: a change
  EXPECT_EQ(s.cell(10, 20).character, ' ');
  EXPECT_EQ(s.cursor(), (Position{1, 1}));
  s.setColors(15, 1);
  s.locate(4, 4);
  s.printText("kept");
  // Asking for the mode already in force leaves text, colours and cursor as they were.
  s.setScreenMode(0, 0, 0, 0);
  EXPECT_EQ(s.cell(4, 4).character, 'k');
  EXPECT_EQ(s.currentAttribute(), 0x1F);
  EXPECT_EQ(s.cursor(), (Position{4, 8}));
  s.setScreenMode({});  // omitted mode: the one in force, its switch defaults off
  EXPECT_EQ(s.cell(4, 4).character, 'k');
  s.setScreenMode(12);
  EXPECT_FALSE(s.mode().isText());
  // The change to mode 12 also resets the colours, from 0x1F to 0x07.
  EXPECT_EQ(s.currentAttribute(), 0x07);
  s.setScreenMode(0, 0, 0, 0);
  EXPECT_EQ(s.cell(4, 4).character, ' ');
}

TEST(TextScreen, ColumnCountFollowsTheMode) {
  TextScreen s = textMode0(40);
  EXPECT_EQ(s.columns(), 40);
  EXPECT_EQ(testing::serviceError([&] { s.locate(1, 41); }), err::kIllegalFunctionCall);
  s.locate(1, 40);
  // One column is left and two characters are needed, so both go to row 2.
  s.printText("ab");  // fit rule with 40 in place of 80
  EXPECT_EQ(s.cell(2, 1).character, 'a');
  // The 40 columns do not survive a graphics mode: coming back to mode 0 gives 80.
  s.setScreenMode(12);
  s.setScreenMode(0, 0, 0, 0);
  EXPECT_EQ(s.columns(), 80);
  s.setScreenMode(1);
  EXPECT_EQ(s.columns(), 40);
}

TEST(TextScreen, ControlCodes) {
  struct Case {
    const char* name;
    Position start;
    std::string text;
    Position cursor;
  };
  // Line feed and carriage return both go to column 1 of the next row, so "a\nb" from 2,5 ends at
  // 3,2. The last case passes its length because the zero byte would otherwise end the string.
  const Case cases[] = {
      {"tab from column 1 fills to 8", {2, 1}, "\t", {2, 9}},
      {"tab at a multiple of 8 writes one space", {2, 8}, "\t", {2, 9}},
      {"tab at column 79 writes two spaces and wraps", {2, 79}, "\t", {3, 1}},
      {"line feed", {2, 5}, "a\nb", {3, 2}},
      {"carriage return", {2, 5}, "a\rb", {3, 2}},
      {"home", {9, 9}, "\x0b", {1, 1}},
      {"right", {2, 5}, "\x1c", {2, 6}},
      {"right from column 80", {2, 80}, "\x1c", {3, 1}},
      {"right on row 24 stays in column 80", {24, 80}, "\x1c", {24, 80}},
      {"left from column 1", {3, 1}, "\x1d", {2, 80}},
      {"left at home stays", {1, 1}, "\x1d", {1, 1}},
      {"up on row 1 stays", {1, 4}, "\x1e", {1, 4}},
      {"down on row 24 stays", {24, 4}, "\x1f", {24, 4}},
      {"down on row 25 stays", {25, 4}, "\x1f", {25, 4}},
      {"bell keeps the cursor", {2, 5}, "\x07", {2, 5}},
      {"other codes are glyphs", {2, 5}, std::string("\x01\x1b\x00", 3), {2, 8}},
  };
  for (const Case& c : cases) {
    TextScreen s = textMode0();
    s.locate(c.start.row, c.start.column);
    s.printText(c.text);
    EXPECT_EQ(s.cursor(), c.cursor) << c.name;
  }
}

TEST(TextScreen, TabFillsWithSpacesInTheCurrentAttributeAndFormFeedClearsAll) {
  TextScreen s = textMode0();
  s.setColors(14, 6);
  s.locate(3, 79);
  s.printText("\t");
  EXPECT_EQ(s.cell(3, 79), (ScreenCell{' ', 0x6E}));
  EXPECT_EQ(s.cell(3, 80), (ScreenCell{' ', 0x6E}));
  s.setColors(0, 1);
  // Form feed clears row 25 too, which scrolling leaves alone, and fills with the current colours:
  // 0 on 1 is 0x10.
  s.printText("\x0c");
  EXPECT_EQ(s.cell(25, 80), (ScreenCell{' ', 0x10}));
  EXPECT_EQ(s.cursor(), (Position{1, 1}));
  s.printText("\x07\x07");
  EXPECT_EQ(s.bellCount(), 2u);
}

TEST(TextScreen, ReadCharReturnsTheCodeOnly) {
  TextScreen s = textMode0();
  s.locate(12, 40);
  s.printText("\xdb");
  // The code comes back unsigned: 0xDB, not the negative value it has where char is signed.
  EXPECT_EQ(s.readChar(12, 40), 0xDB);
  EXPECT_EQ(s.cursor(), (Position{12, 41}));
}

}  // namespace
}  // namespace intro
