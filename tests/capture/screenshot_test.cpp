// Screenshot formats and the VGA raster, each checked against a screen the model drew.
#include "capture/screenshot.h"

#include <gtest/gtest.h>

#include "raster/vga_raster.h"
#include "render/cp437.h"
#include "render/palette.h"

namespace intro {
namespace {

// Row 1: "<A&>" yellow on brown, then a blinking white-on-red 'B', rest light grey on
// black. Row 25 ends in a horizontal line (0xC4) in column 80.
TextScreen sampleScreen() {
  TextScreen screen;
  screen.setScreenMode(0, 0, 0);
  screen.setColors(14, 6);
  screen.printText("<A&>");
  screen.setColors(31, 4);
  screen.printText("B");
  screen.setColors(7, 0);
  screen.locate(25, 80);
  screen.printText("\xC4");
  return screen;
}

TEST(Screenshot, FormatFollowsTheFileNameEnding) {
  const std::pair<const char*, std::optional<ScreenshotFormat>> cases[] = {
      {"a.bin", ScreenshotFormat::bin},
      {"a.BIN", ScreenshotFormat::bin},
      {"a.ans", ScreenshotFormat::ansi},
      {"dir.png/a.html", ScreenshotFormat::html},
      {"a.htm", ScreenshotFormat::html},
      {"a.png", ScreenshotFormat::png},
      {"a.txt", ScreenshotFormat::text},
      {"a.TXT", ScreenshotFormat::text},
      {"png", std::nullopt},
      {"a.jpg", std::nullopt},
      {"a", std::nullopt},
      {"a.txt/b", std::nullopt},
  };
  for (const auto& [path, format] : cases) EXPECT_EQ(screenshotFormatOf(path), format) << path;
}

TEST(Screenshot, AnsiLinesCarryEachRunsColoursAndEndInAReset) {
  const std::string ans = screenshotAnsi(sampleScreen(), ColorDepth::ansi16);
  const std::string first = ans.substr(0, ans.find('\n') + 1);
  EXPECT_EQ(first, "\x1b[" + sgrParameters(0x6E, ColorDepth::ansi16) + "m<A&>\x1b[" +
                       sgrParameters(0xCF, ColorDepth::ansi16) + "mB\x1b[" +
                       sgrParameters(0x07, ColorDepth::ansi16) + "m" + std::string(75, ' ') +
                       "\x1b[0m\n");
  EXPECT_EQ(std::count(ans.begin(), ans.end(), '\n'), 25);
  EXPECT_TRUE(ans.ends_with(std::string(cp437ToUtf8(0xC4)) + "\x1b[0m\n"));
}

TEST(Screenshot, HtmlEscapesTextBlinksAndPaintsRowBackgrounds) {
  const std::string html = screenshotHtml(sampleScreen());
  EXPECT_NE(html.find("<span class=\"f14\">&lt;A&amp;&gt;</span><span class=\"f15 k\">B</span>"
                      "<span class=\"f7\">"),
            std::string::npos);
  EXPECT_NE(html.find("background: linear-gradient(to right, #aa5500 0ch 4ch, #aa0000 4ch 5ch, "
                      "#000000 5ch 80ch)"),
            std::string::npos);
  EXPECT_NE(html.find(".k { animation: blink"), std::string::npos);
  size_t rows = 0;
  for (size_t at = html.find("<div style="); at != std::string::npos;
       at = html.find("<div style=", at + 1)) {
    ++rows;
  }
  EXPECT_EQ(rows, 25u);
}

TEST(Screenshot, GraphicsModesAreBlankInEveryFormat) {
  TextScreen screen = sampleScreen();
  screen.setScreenMode(12);
  const std::string bin = screenshotBin(screen);
  for (size_t i = 0; i < bin.size(); i += 2) {
    ASSERT_EQ(bin[i], ' ');
    ASSERT_EQ(bin[i + 1], '\0');
  }
  EXPECT_EQ(screenshotHtml(screen).find("&lt;"), std::string::npos);
}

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

// One cell of every monochrome class in row 1, an 'X' each: attribute and what a
// monochrome display paints (glyph colour, background, underline).
struct MonoCell {
  std::uint8_t attribute;
  std::uint8_t foreground, background;
  bool underline;
};
constexpr MonoCell kMonoCells[] = {
    {0x07, 7, 0, false},   // normal
    {0x0F, 15, 0, false},  // bright
    {0x01, 7, 0, true},    // underline
    {0x09, 15, 0, true},   // bright underline
    {0x70, 0, 7, false},   // reverse
    {0x00, 0, 0, false},   // invisible
    {0x87, 7, 0, false},   // blinking, in its visible phase
    {0xF0, 0, 7, false},   // blinking reverse
    {0x1E, 15, 0, false},  // a colour attribute: bright on black
    {0x71, 7, 0, true},    // foreground 1 on grey: underlined, not reverse
};

TextScreen monoScreen() {
  TextScreen screen;
  screen.setScreenMode(0, 0, 0);
  for (const MonoCell& cell : kMonoCells) {
    const int a = cell.attribute;
    screen.setColors((a & 0x0F) | ((a & 0x80) != 0 ? 16 : 0), (a >> 4) & 0x07);
    screen.printText("X");
  }
  return screen;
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

TEST(Screenshot, AMonochromeHtmlPageShowsEachAttributeClassInGreyOnBlack) {
  const std::string html = screenshotHtml(monoScreen(), ColorDepth::monochrome);
  const std::string body = html.substr(html.find("<body>"));
  const std::size_t start = body.find("<div style=");
  const std::string row = body.substr(start, body.find("</div>\n", start) + 7 - start);
  EXPECT_EQ(row,
            "<div style=\"background: linear-gradient(to right, #000000 0ch 4ch, #aaaaaa 4ch 5ch, "
            "#000000 5ch 7ch, #aaaaaa 7ch 8ch, #000000 8ch 80ch)\">"
            "<span class=\"f7\">X</span><span class=\"f15\">X</span>"
            "<span class=\"f7 u\">X</span><span class=\"f15 u\">X</span>"
            "<span class=\"f0\">XX</span><span class=\"f7 k\">X</span>"
            "<span class=\"f0 k\">X</span><span class=\"f15\">X</span>"
            "<span class=\"f7 u\">X</span><span class=\"f7\">" +
                std::string(70, ' ') + "</span></div>\n");
  EXPECT_NE(html.find(".u { display: inline-block; height: 1em; vertical-align: top; "
                      "background-image: linear-gradient(to bottom, transparent 15px, "
                      "currentColor 15px); }"),
            std::string::npos);
  // In colour: the attribute's own colours and no underline.
  const std::string colour = screenshotHtml(monoScreen());
  EXPECT_EQ(colour.find("\"f7 u\""), std::string::npos);
  EXPECT_NE(colour.find("<span class=\"f14\">X</span><span class=\"f1\">X</span>"),
            std::string::npos);
}

}  // namespace
}  // namespace intro
