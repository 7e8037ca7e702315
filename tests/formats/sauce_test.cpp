// The art viewers' formats read back field by field: the SAUCE record after each kind,
// the XBin header, palette, font and cells, and the code page 437 ANSI.
#include "formats/sauce.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/screenshot_formats.h"
#include "render/palette.h"
#include "support/sample_screens.h"

namespace intro {
namespace {

using testing::sampleScreen;

unsigned little16(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::uint32_t little32(const std::string& bytes, std::size_t at) {
  return little16(bytes, at) | static_cast<std::uint32_t>(little16(bytes, at + 2)) << 16;
}

// The record's fields at their offsets in the 128 bytes after the end-of-file mark.
struct SauceView {
  std::string id, version, title, author, group, date, font;
  std::uint32_t fileSize;
  int dataType, fileType;
  unsigned width, height;
  int comments, flags;
};

SauceView readSauce(const std::string& file) {
  EXPECT_GE(file.size(), 129u);
  EXPECT_EQ(file[file.size() - 129], '\x1a');
  const std::string r = file.substr(file.size() - 128);
  const std::string fontField = r.substr(106, 22);
  return {r.substr(0, 5),
          r.substr(5, 2),
          r.substr(7, 35),
          r.substr(42, 20),
          r.substr(62, 20),
          r.substr(82, 8),
          fontField.substr(0, fontField.find('\0')),
          little32(r, 90),
          static_cast<unsigned char>(r[94]),
          static_cast<unsigned char>(r[95]),
          little16(r, 96),
          little16(r, 98),
          static_cast<unsigned char>(r[104]),
          static_cast<unsigned char>(r[105])};
}

TextScreen steadyScreen() {
  TextScreen screen;
  screen.setScreenMode(0, 0, 0);
  screen.setColors(15, 1);
  screen.printText("Merelblad");
  return screen;
}

TEST(Sauce, RecordOfEachKindReadsBackFieldByField) {
  const SauceFields fields{.title = "KORMB7", .author = "", .group = "KOR"};
  struct Case {
    SauceKind kind;
    int dataType, fileType, flags;
    const char* font;
  } const cases[] = {
      // 9-pixel letters (0x04), stretched aspect (0x08), iCE (0x01): nothing blinks.
      {SauceKind::ansi, 1, 1, 0x0D, "IBM VGA"},
      {SauceKind::binaryText, 5, 40, 0x0D, "IBM VGA"},
      {SauceKind::xbin, 6, 0, 0x00, ""},
  };
  for (const Case& c : cases) {
    const std::string record = sauceRecord(c.kind, 4000, steadyScreen(), fields);
    ASSERT_EQ(record.size(), 129u);
    const SauceView v = readSauce(record);
    EXPECT_EQ(v.id, "SAUCE");
    EXPECT_EQ(v.version, "00");
    EXPECT_EQ(v.title, "KORMB7" + std::string(29, ' '));
    EXPECT_EQ(v.author, std::string(20, ' '));
    EXPECT_EQ(v.group, "KOR" + std::string(17, ' '));
    EXPECT_EQ(v.date, std::string(8, ' '));
    EXPECT_EQ(v.fileSize, 4000u);
    EXPECT_EQ(v.dataType, c.dataType);
    EXPECT_EQ(v.fileType, c.fileType);
    EXPECT_EQ(v.width, 80u);
    EXPECT_EQ(v.height, 25u);
    EXPECT_EQ(v.comments, 0);
    EXPECT_EQ(v.flags, c.flags) << v.dataType;
    EXPECT_EQ(v.font, c.font);
  }
}

TEST(Sauce, BlinkingCellKeepsTheBlinkMeaningAndLongTitlesAreCut) {
  const std::string record =
      sauceRecord(SauceKind::binaryText, 4000, sampleScreen(),
                  {.title = std::string(50, 'T'), .author = {}, .group = {}});
  const SauceView v = readSauce(record);
  EXPECT_EQ(v.flags, 0x0C);  // no iCE: bit 7 of a cell blinks on this screen
  EXPECT_EQ(v.title, std::string(35, 'T'));
}

TEST(Sauce, AnsiArtIsCodePageBytesInEightColoursWithNothingForTheViewerToObey) {
  TextScreen screen = steadyScreen();
  screen.locate(2, 1);
  screen.printText(std::string("\x1b[2J\x1a\xC4", 6));
  const std::string art = screenshotAnsiArt(screen);
  // White on blue is bright grey (bold) on blue in the eight ANSI colours.
  EXPECT_EQ(art.substr(0, art.find('M')), "\x1b[" + sgrParameters(0x1F, ColorDepth::ansi8) + "m");
  EXPECT_EQ(art.find('\n'), std::string::npos);
  EXPECT_EQ(art.find('\x1a'), std::string::npos);
  // One escape a colour change, none from the screen's own bytes.
  const std::string row2 = "m [2J \xC4";
  EXPECT_NE(art.find(row2), std::string::npos);
  EXPECT_EQ(art.substr(art.size() - 4), "\x1b[0m");
}

TEST(Sauce, XbinCarriesHeaderPaletteFontAndCells) {
  CodePageFont font;
  font.glyphs[0xC4][7] = 0xFF;
  const TextScreen screen = sampleScreen();
  const std::string xb = screenshotXbin(screen, font);
  ASSERT_EQ(xb.size(), 11u + 48u + 256u * 16u + 4000u);
  EXPECT_EQ(xb.substr(0, 5), "XBIN\x1a");
  EXPECT_EQ(little16(xb, 5), 80u);
  EXPECT_EQ(little16(xb, 7), 25u);
  EXPECT_EQ(xb[9], 16);
  EXPECT_EQ(xb[10], 0x03);  // palette and font; blinking, so not non-blink
  EXPECT_EQ(steadyScreen().mode().isText(), true);
  EXPECT_EQ(screenshotXbin(steadyScreen(), font)[10], 0x0B);
  // Brown is the VGA's 42, 21, 0 in 6-bit steps.
  EXPECT_EQ(xb.substr(11 + 6 * 3, 3), std::string("\x2a\x15\x00", 3));
  EXPECT_EQ(static_cast<unsigned char>(xb[11 + 48 + 0xC4 * 16 + 7]), 0xFF);
  EXPECT_EQ(xb.substr(11 + 48 + 4096), screenshotBin(screen));
}

}  // namespace
}  // namespace intro
