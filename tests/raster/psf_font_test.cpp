// PSF font parsing and the code page 437 font built from PSF fonts.
#include "raster/psf_font.h"

#include <gtest/gtest.h>

#include "render/cp437.h"

namespace intro {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putUtf8(Bytes& b, char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  b.insert(b.end(), s.begin(), s.end());
}

// Glyph g has byte g + 1 on each of its 16 lines. The table maps glyph 1 to U+2554
// (code 0xC9) and, inside a sequence only, to U+00E9; glyph 2 to 'A'.
Bytes psf2Font(std::uint32_t glyphs = 4) {
  Bytes b = {0x72, 0xB5, 0x4A, 0x86};
  for (std::uint32_t v : {0u, 32u, 1u, glyphs, 16u, 16u, 8u}) put32(b, v);
  for (std::uint32_t g = 0; g < glyphs; ++g)
    b.insert(b.end(), 16, static_cast<std::uint8_t>(g + 1));
  b.push_back(0xFF);  // glyph 0: nothing
  putUtf8(b, 0x2554);
  b.push_back(0xFE);
  putUtf8(b, 0x00E9);
  putUtf8(b, 0x0301);
  b.push_back(0xFF);
  putUtf8(b, 'A');
  b.push_back(0xFF);
  return b;
}

Bytes psf1Font(bool withTable) {
  Bytes b = {0x36, 0x04, static_cast<std::uint8_t>(withTable ? 0x02 : 0x00), 16};
  for (int g = 0; g < 256; ++g) b.insert(b.end(), 16, static_cast<std::uint8_t>(g));
  if (withTable) {
    for (int g = 0; g < 256; ++g) {
      const std::uint16_t u = g == 7 ? 0x2591 : 0xFFFF;  // only glyph 7 has a code point
      if (u != 0xFFFF) {
        b.push_back(static_cast<std::uint8_t>(u & 0xFF));
        b.push_back(static_cast<std::uint8_t>(u >> 8));
      }
      b.push_back(0xFF);
      b.push_back(0xFF);
    }
  }
  return b;
}

TEST(PsfFont, ReadsBothFormatsWithTheirUnicodeTables) {
  const Result<PsfFont> two = parsePsf(psf2Font());
  ASSERT_TRUE(two) << two.failure().what;
  EXPECT_EQ(two->width, 8);
  EXPECT_EQ(two->height, 16);
  EXPECT_EQ(two->glyphFor(0x2554), 1);
  EXPECT_EQ(two->glyphFor('A'), 2);
  EXPECT_EQ(two->glyphFor(0x00E9), std::nullopt);  // only part of a sequence

  const Result<PsfFont> one = parsePsf(psf1Font(true));
  ASSERT_TRUE(one) << one.failure().what;
  EXPECT_EQ(one->glyphCount, 256);
  EXPECT_EQ(one->glyphFor(0x2591), 7);
  const Result<PsfFont> plain = parsePsf(psf1Font(false));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->glyphFor(0xB0), 0xB0);  // no table: code page order
}

TEST(PsfFont, RefusesDamagedFiles) {
  Bytes truncated = psf2Font();
  truncated.resize(32 + 16 * 3);
  Bytes badSize = psf2Font();
  badSize[20] = 15;  // bytes per glyph no longer width x height
  Bytes hugeCount = psf2Font();
  hugeCount[19] = 0x7F;
  Bytes headerCut = psf2Font();
  headerCut.resize(20);
  Bytes psf1Short = psf1Font(false);
  psf1Short.resize(100);
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"not a font", {'h', 'e', 'l', 'l', 'o'}},
      {"PSF2 header cut", headerCut},
      {"PSF2 glyphs cut", truncated},
      {"PSF2 glyph size", badSize},
      {"PSF2 glyph count", hugeCount},
      {"PSF1 glyphs cut", psf1Short},
  };
  for (const auto& [name, bytes] : cases) {
    const Result<PsfFont> parsed = parsePsf(bytes);
    ASSERT_FALSE(parsed) << name;
    EXPECT_NE(parsed.failure().what, "") << name;
  }
}

TEST(PsfFont, CodePageGlyphsComeFromTheFirstFontThatHasThem) {
  const PsfFont unicodeFont = parsePsf(psf2Font()).value();  // has 0xC9 and 'A'
  const PsfFont plainFont = parsePsf(psf1Font(false)).value();
  const CodePageFont merged = codePageFontFrom({unicodeFont, plainFont});
  EXPECT_EQ(merged.glyphs[0xC9][0], 2);     // glyph 1 of the first font
  EXPECT_EQ(merged.glyphs['A'][15], 3);     // glyph 2 of the first font
  EXPECT_EQ(merged.glyphs[0xB1][0], 0xB1);  // missing there: the code page ordered font

  // Alone, a font without a glyph shows its replacement: here it has neither U+FFFD nor
  // '?', so the cell stays blank.
  const CodePageFont alone = codePageFontFrom({unicodeFont});
  EXPECT_EQ(alone.glyphs[0xB1][0], 0);
  // Fonts of another size are never used.
  PsfFont wide = plainFont;
  wide.width = 9;
  EXPECT_EQ(codePageFontFrom({wide}).glyphs[0xB1][0], 0);
}

}  // namespace
}  // namespace intro
