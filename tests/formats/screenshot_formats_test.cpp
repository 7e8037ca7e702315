// The screenshot formats made of a screen alone, each checked against a screen the model drew.
#include "formats/screenshot_formats.h"

#include <gtest/gtest.h>

#include <string>

#include "render/cp437.h"
#include "render/palette.h"
#include "support/sample_screens.h"

namespace intro {
namespace {

using testing::kMonoCells;
using testing::monoScreen;
using testing::sampleScreen;

TEST(Screenshot, FormatFollowsTheFileNameEnding) {
  const std::pair<const char*, std::optional<ScreenshotFormat>> cases[] = {
      {"a.bin", ScreenshotFormat::bin},  {"a.BIN", ScreenshotFormat::bin},
      {"a.ans", ScreenshotFormat::ansi}, {"dir.png/a.html", ScreenshotFormat::html},
      {"a.htm", ScreenshotFormat::html}, {"a.png", ScreenshotFormat::png},
      {"a.txt", ScreenshotFormat::text}, {"a.TXT", ScreenshotFormat::text},
      {"a.xb", ScreenshotFormat::xbin},  {"a.XB", ScreenshotFormat::xbin},
      {"a.xbin", std::nullopt},          {"png", std::nullopt},
      {"a.jpg", std::nullopt},           {"a", std::nullopt},
      {"a.txt/b", std::nullopt},
  };
  for (const auto& [path, format] : cases) EXPECT_EQ(screenshotFormatOf(path), format) << path;
}

TEST(Screenshot, AnsiLinesCarryEachRunsColoursAndEndInAReset) {
  const std::string ans = screenshotAnsi(sampleScreen(), ColorDepth::ansi16);
  const std::string first = ans.substr(0, ans.find('\n') + 1);
  // The top row is three runs, 4 + 1 + 75 = 80 cells, with one colour sequence a run. Trailing
  // blanks are written out, not trimmed.
  EXPECT_EQ(first, "\x1b[" + sgrParameters(0x6E, ColorDepth::ansi16) + "m<A&>\x1b[" +
                       sgrParameters(0xCF, ColorDepth::ansi16) + "mB\x1b[" +
                       sgrParameters(0x07, ColorDepth::ansi16) + "m" + std::string(75, ' ') +
                       "\x1b[0m\n");
  EXPECT_EQ(std::count(ans.begin(), ans.end(), '\n'), 25);
  // The last cell holds byte 0xC4, which has to come out as UTF-8 here, not as the raw code page
  // byte.
  EXPECT_TRUE(ans.ends_with(std::string(cp437ToUtf8(0xC4)) + "\x1b[0m\n"));
}

TEST(Screenshot, HtmlEscapesTextBlinksAndPaintsRowBackgrounds) {
  const std::string html = screenshotHtml(sampleScreen());
  // Attribute 0x6E gives foreground 14. In 0xCF bit 7 is the blink, hence the k class, and the low
  // four bits give foreground 15.
  EXPECT_NE(html.find("<span class=\"f14\">&lt;A&amp;&gt;</span><span class=\"f15 k\">B</span>"
                      "<span class=\"f7\">"),
            std::string::npos);
  // Backgrounds sit on the row, not on the spans: colour 6 covers columns 0 to 4, colour 4 the one
  // cell up to 5, and black the rest.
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
  // Cells are pairs of character and attribute, hence the step of two. ASSERT stops at the first
  // wrong cell instead of reporting thousands.
  for (size_t i = 0; i < bin.size(); i += 2) {
    ASSERT_EQ(bin[i], ' ');
    ASSERT_EQ(bin[i + 1], '\0');
  }
  // The sample's text begins with <, so an escaped one would show that old text survived the mode
  // change.
  EXPECT_EQ(screenshotHtml(screen).find("&lt;"), std::string::npos);
}

TEST(Screenshot, AMonochromeHtmlPageShowsEachAttributeClassInGreyOnBlack) {
  const std::string html = screenshotHtml(monoScreen(), ColorDepth::monochrome);
  // Searching from the body on keeps the style sheet out of the match.
  const std::string body = html.substr(html.find("<body>"));
  const std::size_t start = body.find("<div style=");
  // The 7 is the length of the closing tag and its newline, so the row includes both.
  const std::string row = body.substr(start, body.find("</div>\n", start) + 7 - start);
  // Spans split on foreground, underline and blink but not on background: the two X in f0 share a
  // span, though column 4 is on grey and column 5 on black. Ten letters and 70 blanks fill the 80
  // columns.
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
  // The same screen without a depth argument keeps foregrounds such as 14 and 1, which the
  // monochrome page reduces to greys and an underline.
  EXPECT_NE(colour.find("<span class=\"f14\">X</span><span class=\"f1\">X</span>"),
            std::string::npos);
}

}  // namespace
}  // namespace intro
