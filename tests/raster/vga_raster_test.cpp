// The VGA raster of a text screen, checked against screens the model drew.
#include "raster/vga_raster.h"

#include <gtest/gtest.h>

#include "support/sample_screens.h"

namespace intro {
namespace {

using testing::kMonoCells;
using testing::MonoCell;
using testing::monoScreen;
using testing::sampleScreen;

// A font in which every glyph is its code's bit pattern on line 0 and full on line 15.
CodePageFont patternFont() {
  CodePageFont font;
  for (int code = 0; code < 256; ++code) {
    font.glyphs[code][0] = static_cast<std::uint8_t>(code);
    font.glyphs[code][15] = 0xFF;
  }
  return font;
}

TEST(VgaRaster, NineDotCellsRepeatTheLastColumnOnlyForLineDrawing) {
  const IndexedImage image = rasterizeVga(sampleScreen(), patternFont());
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 400);
  // '<' (0x3C = 00111100) on line 0 of cell 1: brown, brown, yellow x4, brown x3.
  const std::uint8_t expected[9] = {6, 6, 14, 14, 14, 14, 6, 6, 6};
  for (int x = 0; x < 9; ++x) EXPECT_EQ(image.at(x, 0), expected[x]) << x;
  // Line 15 is full: the 9th dot stays background for '<', repeats for 0xC4.
  EXPECT_EQ(image.at(8, 15), 6);
  EXPECT_EQ(image.at(7, 15), 14);
  EXPECT_EQ(image.at(719, 399), 7);
  EXPECT_EQ(image.at(711, 399), 7);
  // The blinking 'B' is drawn in its visible phase, on red.
  EXPECT_EQ(image.at(4 * 9, 15), 15);
  EXPECT_EQ(image.at(4 * 9, 1), 4);
}

TEST(VgaRaster, BlinkingCellsShowOnlyTheirBackgroundInTheHiddenPhase) {
  const TextScreen screen = sampleScreen();
  EXPECT_TRUE(hasBlinkingCells(screen));
  const IndexedImage shown = rasterizeVga(screen, patternFont());
  const IndexedImage hidden =
      rasterizeVga(screen, patternFont(), ColorDepth::truecolor, BlinkPhase::hidden);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) {
      const bool blinkingCell = y < 16 && x >= 4 * 9 && x < 5 * 9;
      ASSERT_EQ(hidden.at(x, y), blinkingCell ? 4 : shown.at(x, y)) << x << "," << y;
    }
  }
  TextScreen steady;
  steady.printText("no blink");
  EXPECT_FALSE(hasBlinkingCells(steady));
  TextScreen graphics = screen;
  graphics.setScreenMode(12);
  EXPECT_FALSE(hasBlinkingCells(graphics));
}

TEST(VgaRaster, FortyColumnsDoubleEachDotAndGraphicsModesAreBlack) {
  TextScreen screen(StartUpDisplay{DisplayKind::vga, DisplayMode{0, true}, 40, {1, 1}});
  screen.setScreenMode(0, 0, 0);
  screen.setColors(15, 1);
  screen.printText("\xDB");
  const IndexedImage wide = rasterizeVga(screen, patternFont());
  EXPECT_EQ(wide.at(16, 15), 15);  // 0xDB's repeated 9th dot, twice as wide
  EXPECT_EQ(wide.at(17, 15), 15);
  EXPECT_EQ(wide.at(18, 1), 0);  // the next cell's background
  screen.setScreenMode(12);
  const IndexedImage black = rasterizeVga(screen, patternFont());
  EXPECT_EQ(std::count(black.pixels.begin(), black.pixels.end(), 0), 720 * 400);
}

// Every glyph but the space solid on lines 4 to 11, empty on the others.
CodePageFont bandFont() {
  CodePageFont font;
  for (auto& glyph : font.glyphs) {
    for (int line = 4; line <= 11; ++line) glyph[line] = 0xFF;
  }
  font.glyphs[' '] = {};
  return font;
}

TEST(VgaRaster, AMonochromeDisplayShowsEachAttributeClassInGreyOnBlack) {
  const IndexedImage image = rasterizeVga(monoScreen(), bandFont(), ColorDepth::monochrome);
  for (std::size_t i = 0; i < std::size(kMonoCells); ++i) {
    const MonoCell& cell = kMonoCells[i];
    const int left = static_cast<int>(i) * 9;
    const int name = cell.attribute;
    EXPECT_EQ(image.at(left + 3, 8), cell.foreground) << name << ": the glyph";
    EXPECT_EQ(image.at(left + 3, 1), cell.background) << name << ": above it";
    EXPECT_EQ(image.at(left + 8, 8), cell.background) << name << ": the 9th dot";
    EXPECT_EQ(image.at(left + 3, kUnderlineScanLine - 1), cell.background) << name;
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(image.at(left + x, kUnderlineScanLine),
                cell.underline ? cell.foreground : cell.background)
          << name << ": the underline line, dot " << x;
    }
  }
  for (int x = 90; x < 720; ++x) ASSERT_EQ(image.at(x, 8), 0) << "blank cells are black";
  // In colour the same screen keeps its colours and has no underline.
  const IndexedImage colour = rasterizeVga(monoScreen(), bandFont());
  EXPECT_EQ(colour.at(8 * 9 + 3, 8), 14);
  EXPECT_EQ(colour.at(8 * 9 + 3, 1), 1);
  EXPECT_EQ(colour.at(2 * 9 + 3, kUnderlineScanLine), 0);
}

}  // namespace
}  // namespace intro
