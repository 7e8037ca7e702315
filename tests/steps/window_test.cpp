/*
 * Tests the path from a window descriptor to the drawn window. numberValue turns text into a
 * float, readWindowSpec cuts the descriptor into fields, and drawWindow draws the frame, the
 * interior and the shadow from them. The drawing tests fill a screen with letters in a Scene,
 * build the expected picture in a Grid and compare the two cell by cell. A bad field is not
 * refused up front: drawing stops at the operation that cannot use it, and what was drawn before
 * stays.
 */
#include "steps/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "steps/number_value.h"
#include "support/fakes.h"
#include "support/screen_grid.h"

namespace intro {
namespace {

using testing::Grid;

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(NumberValue, ReadsTheNumberAtTheStart) {
  struct Case {
    std::string text;
    float value;
  };
  // Reading stops at the first character that cannot continue the number, and text that starts
  // with no number gives 0. An exponent without digits is ignored, so 1e+ is 1. After & comes H
  // for hex, B for binary, O, Q or nothing for octal; &18 is 1 because 8 is no octal digit.
  // Rounding holds in other bases as well: &H1000003 is 16777219, halfway between two floats, and
  // goes to 16777220.
  const Case cases[] = {
      // the two-character fields of window descriptors
      {"28", 28},
      {"09", 9},
      {"1,", 1},
      {"S", 0},
      {"", 0},
      {" 9", 9},
      {"9 ", 9},
      {"-5", -5},
      {".5", 0.5f},
      {"+7", 7},
      // blanks, signs, decimals and exponents
      {" \t\n12", 12},
      {"\r12", 0},
      {"- 5", 0},
      {"+-5", 0},
      {"-", 0},
      {".", 0},
      {"1.2.3", 1.2f},
      {"1e3", 1000},
      {"1E+3x", 1000},
      {"1D-2", 0.01f},
      {"2d2", 200},
      {"1e", 1},
      {"1e+", 1},
      {"5.", 5},
      {"-0", 0},
      {"0.1", 0.1f},
      {"16777217", 16777216},                                 // halfway: to the even neighbour
      {"16777217." + std::string(200, '0') + "1", 16777218},  // past halfway, far down
      {"000000000000000000001", 1},
      {"0." + std::string(60, '0') + "1e61", 1},
      // other bases
      {"&H1F", 31},
      {"&hff", 255},
      {"&HFFFF", 65535},
      {"&H1000003", 16777220},
      {"&O17", 15},
      {"&q17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&8", 0},
      {"&B101", 5},
      {"&b2", 0},
      {"&", 0},
      {"&Hg", 0},
      {"-&H10", 0},
      {" &H10", 16},
      // beyond a float
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"1e39", kInf},
      {"-1e39", -kInf},
      {"1e99999999999999999999", kInf},
      {"1e-99999", 0},
      {"-1e-99999", 0},
      {"0e999999", 0},
      {"&H" + std::string(40, 'F'), kInf},
      {"1e-40", 1e-40f},
      {"1.4e-45", std::numeric_limits<float>::denorm_min()},
      {"7e-46", 0},
      {"3.4028236e38", kInf},
      {"123.456e-1", 12.3456f},
  };
  // Compared exactly, not within a tolerance, because a result one float off already counts as
  // wrong here.
  for (const Case& c : cases) EXPECT_EQ(numberValue(c.text), c.value) << '"' << c.text << '"';
  // EXPECT_EQ takes -0 and 0 as equal, so the sign needs a check of its own.
  EXPECT_FALSE(std::signbit(numberValue("-0")));
  // Infinity fails later, where a whole number is needed, as any overflow does.
  EXPECT_THROW(toInt16(numberValue("1e39")), ServiceFailure);
}

TEST(WindowSpec, FieldsStandAtFixedPositions) {
  struct Case {
    const char* descriptor;
    float x1, x2, y1, y2, fg, bg;
    bool shadow;
  };
  // The background is read from offsets 15 and 16, so a one-digit colour takes its comma along and
  // "1," still reads as 1. The shadow mark has no fixed offset: S stands at 17 after a one-digit
  // background and at 18 after two digits. A small s means no shadow.
  const Case cases[] = {
      {"28,54,09,16,15,1,S", 28, 54, 9, 16, 15, 1, true},
      {"14,68,03,22,14,14,S", 14, 68, 3, 22, 14, 14, true},
      {"14,68,03,22,14,14,s", 14, 68, 3, 22, 14, 14, false},
      {"10x20y03z05w14v14S", 10, 20, 3, 5, 14, 14, true},  // separators are never looked at
      {"10,2", 10, 2, 0, 0, 0, 0, false},
      {"1", 1, 0, 0, 0, 0, 0, false},
      {"S", 0, 0, 0, 0, 0, 0, true},
      {"", 0, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    const WindowFields f = readWindowSpec(c.descriptor);
    EXPECT_EQ(f.x1, c.x1) << c.descriptor;
    EXPECT_EQ(f.x2, c.x2) << c.descriptor;
    EXPECT_EQ(f.y1, c.y1) << c.descriptor;
    EXPECT_EQ(f.y2, c.y2) << c.descriptor;
    EXPECT_EQ(f.foreground, c.fg) << c.descriptor;
    EXPECT_EQ(f.background, c.bg) << c.descriptor;
    EXPECT_EQ(f.shadow, c.shadow) << c.descriptor;
  }
}

// A text-mode screen whose every cell holds a different-looking character, so that a
// shadow that kept or lost a character shows.
struct Scene {
  testing::TestWorld world;
  Runtime& rt = world.rt;
  Scene() {
    rt.screen.setScreenMode(0, 0, 0);
    for (int r = 1; r <= 25; ++r) {
      std::string row;
      // The letter follows from row and column alone, so a test can work out what a cell held
      // before the window was drawn. Neighbours in a row are one letter apart, those in a column
      // seven.
      for (int c = 1; c <= 80; ++c) row += static_cast<char>('A' + (r * 7 + c) % 26);
      rt.screen.locate(r, 1);
      rt.screen.printText(row);
    }
    rt.screen.locate(1, 1);
  }
  // Gives the error that stopped the drawing, or nullopt when the window was completed.
  std::optional<RunError> draw(std::string_view descriptor) {
    return testing::fatalError([&] { drawWindow(rt, descriptor); });
  }
};

// What a window does to a screen, from its geometry alone.
void expectWindow(Grid& g, int x1, int x2, int y1, int y2, std::uint8_t attr, bool shadow) {
  auto frameRow = [&](int row, std::uint8_t left, std::uint8_t fill, std::uint8_t right) {
    g.put(row, x1, left, attr);
    // With edges in columns 10 and 11 this range runs from 11 to 10 and is empty, leaving just the
    // two edge characters.
    g.fill(row, x1 + 1, x2 - 1, fill, attr);
    g.put(row, x2, right, attr);
  };
  // 201, 205, 187, 186, 200 and 188 are the double-line frame characters of code page 437.
  frameRow(y1, 201, 205, 187);
  for (int r = y1 + 1; r <= y2 - 1; ++r) frameRow(r, 186, ' ', 186);
  frameRow(y2, 200, 205, 188);
  if (!shadow) return;
  for (int r = y1 + 1; r <= y2 - 1; ++r) g.recolour(r, x2 + 1, 0x08), g.recolour(r, x2 + 2, 0x08);
  // The bottom row stands outside the loop because its shadow is drawn even when there are no rows
  // between top and bottom. With y1 and y2 both 3 the loop does nothing, yet row 3 still gets its
  // two dark cells.
  g.recolour(y2, x2 + 1, 0x08);
  g.recolour(y2, x2 + 2, 0x08);
  // The strip starts two columns in from the left edge and ends under the right shadow: for
  // columns 14 to 68 it covers 16 to 70.
  for (int c = x1 + 2; c <= x2 + 2; ++c) g.recolour(y2 + 1, c, 0x08);
}

TEST(DrawWindow, FramesShadowsAndDegenerateShapes) {
  struct Case {
    const char* descriptor;
    int x1, x2, y1, y2;
    std::uint8_t attr;
    bool shadow;
    Position cursor;
  };
  // The attribute holds the foreground's low four bits, the background's low three bits above
  // them, and blinking in the top bit for foregrounds from 16 up. So 14 on 14 gives 0x6E, and 30
  // on 2 gives 0x80 + 0x20 + 0x0E = 0xAE. The cursor ends just after the last cell written: at row
  // y2+1, column x2+3 with a shadow, otherwise at row y2, column x2+1.
  const Case cases[] = {
      {"14,68,03,22,14,14,S", 14, 68, 3, 22, 0x6E, true, {23, 71}},
      {"14,68,03,22,14,14,s", 14, 68, 3, 22, 0x6E, false, {22, 69}},
      {"28,54,09,16,15,1,S", 28, 54, 9, 16, 0x1F, true, {17, 57}},
      {"28,54,09,16,15,1,x", 28, 54, 9, 16, 0x1F, false, {16, 55}},
      {"10,11,03,06,14,14,S", 10, 11, 3, 6, 0x6E, true, {7, 14}},  // inner width 0
      {"10,20,03,04,30,02,S", 10, 20, 3, 4, 0xAE, true, {5, 23}},  // no middle rows, blinking
      {"10,20,03,03,14,14,S", 10, 20, 3, 3, 0x6E, true, {4, 23}},  // bottom over top
      {"10,20,03,03,14,14,-", 10, 20, 3, 3, 0x6E, false, {3, 21}},
      {"60,78,20,23,07,12,S", 60, 78, 20, 23, 0x47, true, {24, 81}},  // strip ends in column 80
  };
  for (const Case& c : cases) {
    Scene scene;
    // The grid has to be taken from the screen before drawing, so that cells outside the window
    // are expected unchanged.
    Grid want(scene.rt.screen);
    expectWindow(want, c.x1, c.x2, c.y1, c.y2, c.attr, c.shadow);
    EXPECT_EQ(scene.draw(c.descriptor), std::nullopt) << c.descriptor;
    EXPECT_EQ(testing::differences(scene.rt.screen, want), "") << c.descriptor;
    EXPECT_EQ(scene.rt.screen.currentAttribute(), c.shadow ? 0x08 : c.attr) << c.descriptor;
    // Column 81 does not exist. After a write in column 80 the screen holds back the line change,
    // and that state is checked instead.
    if (c.cursor.column <= 80) {
      EXPECT_EQ(scene.rt.screen.cursor(), c.cursor) << c.descriptor;
    } else {
      EXPECT_TRUE(scene.rt.screen.pendingWrap()) << c.descriptor;
    }
  }
}

TEST(DrawWindow, FailsAtTheFirstOperationThatUsesABadValue) {
  struct Case {
    const char* descriptor;
    CodePosition position;
    void (*drawnBefore)(Grid&);  // what stays drawn
  };
  const auto nothing = [](Grid&) {};
  // The top line is made first, and its length x2-x1-1 may not be negative: columns 20 and 20 give
  // -1. The colours may go up to 31 and 15. Rows are finished one at a time with their shadow, so
  // in the last case row 4 has its frame and one dark cell in column 80, column 81 fails, and row
  // 5 is never begun.
  const Case cases[] = {
      {"", pos::kWindowTopLine, nothing},
      {"20,20,03,05,14,14,S", pos::kWindowTopLine, nothing},
      {"20,19,03,05,14,14,S", pos::kWindowTopLine, nothing},
      {"10,20,03,05,32,14,S", pos::kWindowTopColours, nothing},
      {"10,20,03,05,14,16,S", pos::kWindowTopColours, nothing},
      {"00,20,03,05,14,14,S", pos::kWindowTopLocate, nothing},
      {"10,20,00,05,14,14,S", pos::kWindowTopLocate, nothing},
      {"10,20,20,30,14,14,x", pos::kWindowRowLocate,
       [](Grid& g) {
         g.put(20, 10, 201, 0x6E);
         g.fill(20, 11, 19, 205, 0x6E);
         g.put(20, 20, 187, 0x6E);
         for (int r = 21; r <= 25; ++r) {
           g.put(r, 10, 186, 0x6E);
           g.fill(r, 11, 19, ' ', 0x6E);
           g.put(r, 20, 186, 0x6E);
         }
       }},
      {"10,20,22,26,14,14,x", pos::kWindowBottomLocate,
       [](Grid& g) {
         g.put(22, 10, 201, 0x6E);
         g.fill(22, 11, 19, 205, 0x6E);
         g.put(22, 20, 187, 0x6E);
         for (int r = 23; r <= 25; ++r) {
           g.put(r, 10, 186, 0x6E);
           g.fill(r, 11, 19, ' ', 0x6E);
           g.put(r, 20, 186, 0x6E);
         }
       }},
      {"70,79,03,06,14,14,S", pos::kWindowRowShadowSecond,
       [](Grid& g) {
         g.put(3, 70, 201, 0x6E);
         g.fill(3, 71, 78, 205, 0x6E);
         g.put(3, 79, 187, 0x6E);
         g.put(4, 70, 186, 0x6E);
         g.fill(4, 71, 78, ' ', 0x6E);
         g.put(4, 79, 186, 0x6E);
         g.recolour(4, 80, 0x08);
       }},
  };
  for (const Case& c : cases) {
    Scene scene;
    Grid want(scene.rt.screen);
    c.drawnBefore(want);
    EXPECT_EQ(scene.draw(c.descriptor), (RunError{err::kIllegalFunctionCall, c.position}))
        << c.descriptor;
    EXPECT_EQ(testing::differences(scene.rt.screen, want), "") << c.descriptor;
  }
}

TEST(DrawWindow, ABottomStripBelowRow25FailsAfterTheRightStrip) {
  Scene scene;
  // Top and bottom share row 25, so the strip would need row 26, which the screen does not have.
  EXPECT_EQ(scene.draw("10,20,25,25,14,14,S"),
            (RunError{err::kIllegalFunctionCall, pos::kWindowStripLocate}));
  // The line end after the top line scrolled rows 1 to 24; row 25 holds the bottom line
  // and the two shadow cells beside it.
  const TextScreen& s = scene.rt.screen;
  EXPECT_EQ(s.cell(25, 10), (ScreenCell{200, 0x6E}));
  EXPECT_EQ(s.cell(25, 20), (ScreenCell{188, 0x6E}));
  // Column 21 keeps the letter the Scene put in row 25, (175 + 21) % 26 = 14, an O; only its
  // colour changes.
  EXPECT_EQ(s.cell(25, 21),
            (ScreenCell{static_cast<std::uint8_t>('A' + (25 * 7 + 21) % 26), 0x08}));
  EXPECT_EQ(s.cell(25, 22).attribute, 0x08);
  EXPECT_EQ(s.cell(25, 23).attribute, 0x07);
  // The row opened by scrolling is blank and takes the colours in use at that moment, the window's
  // 0x6E and not the 0x07 of the old text.
  EXPECT_EQ(s.cell(24, 1), (ScreenCell{' ', 0x6E}));
}

TEST(DrawWindow, TheShadowDarkensWhateverIsThereEarlierWindowsIncluded) {
  Scene scene;
  ASSERT_EQ(scene.draw("10,30,03,12,14,14,S"), std::nullopt);
  // This window's shadow takes columns 21 and 22 in rows 7 to 10, and columns 7 to 22 in row 11.
  // The cells checked below lie inside the first window, on its left bar, outside it, and one
  // column past the strip.
  ASSERT_EQ(scene.draw("05,20,06,10,15,1,S"), std::nullopt);
  const TextScreen& s = scene.rt.screen;
  EXPECT_EQ(s.cell(8, 21), (ScreenCell{' ', 0x08}));   // the first window's interior
  EXPECT_EQ(s.cell(11, 10), (ScreenCell{186, 0x08}));  // and its left bar
  EXPECT_EQ(s.cell(11, 8), (ScreenCell{static_cast<std::uint8_t>('A' + (11 * 7 + 8) % 26), 0x08}));
  EXPECT_EQ(s.cell(11, 23), (ScreenCell{' ', 0x6E}));  // beyond the strip
}

}  // namespace
}  // namespace intro
