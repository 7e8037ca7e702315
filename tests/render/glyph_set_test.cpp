/*
 * Checks how screen codes turn into bytes a terminal can show, from the name of its codeset to a
 * finished frame. The name selects a character set, and the set together with a line-drawing
 * description gives a table of 256 glyphs, each with its bytes and a flag for line drawing. The
 * renderer reads that flag to decide when to switch the terminal to its line-drawing characters
 * and back, which the last test follows through a whole frame.
 */
#include "render/glyph_set.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "render/cp437.h"
#include "render/frame_renderer.h"
#include "runtime/text_screen.h"

namespace intro {
namespace {

TEST(GlyphSet, CodesetNamesInEverySpelling) {
  struct Row {
    const char* codeset;
    CharacterSet set;
  };
  // ISO-8859-15 begins with the whole of ISO-8859-1, so a comparison of beginnings would take
  // Latin-9 for Latin-1. An unknown or empty name falls back to ASCII.
  const Row rows[] = {
      {"UTF-8", CharacterSet::utf8},
      {"utf8", CharacterSet::utf8},
      {"ISO-8859-1", CharacterSet::latin1},
      {"ISO8859-1", CharacterSet::latin1},
      {"iso88591", CharacterSet::latin1},
      {"ISO-8859-15", CharacterSet::latin9},
      {"ANSI_X3.4-1968", CharacterSet::ascii},
      {"KOI8-R", CharacterSet::ascii},
      {"", CharacterSet::ascii},
  };
  for (const Row& row : rows) EXPECT_EQ(characterSetOfCodeset(row.codeset), row.set) << row.codeset;
}

// Every code of every set: bytes the set has, and only line-drawing bytes inside it.
TEST(GlyphSet, NoByteOutsideTheSet) {
  // UTF-8 is left out because its glyphs may take several bytes, while these sets need exactly one
  // per code.
  for (const CharacterSet set : {CharacterSet::latin1, CharacterSet::latin9, CharacterSet::ascii}) {
    for (const LineDrawing& lines : {decSpecialGraphics(), LineDrawing{}}) {
      const std::array<Glyph, 256> table = glyphTable(set, lines);
      for (int code = 0; code < 256; ++code) {
        const Glyph& glyph = table[code];
        SCOPED_TRACE(code);
        ASSERT_EQ(glyph.bytes.size(), 1u);
        const auto byte = static_cast<unsigned char>(glyph.bytes[0]);
        // Control codes and DEL would act on the terminal instead of showing a glyph; the range
        // 0x80 to 0x9F is excluded below for the same reason.
        EXPECT_GE(byte, 0x20);
        EXPECT_NE(byte, 0x7F);
        if (set == CharacterSet::ascii || glyph.lineDrawing) {
          EXPECT_LT(byte, 0x80);
        }
        if (byte >= 0x80) {
          EXPECT_GE(byte, 0xA0);
        }
        if (lines.on.empty()) {
          EXPECT_FALSE(glyph.lineDrawing);
        }
      }
    }
  }
}

TEST(GlyphSet, LettersLinesAndTheRest) {
  struct Row {
    std::uint8_t code;
    CharacterSet set;
    const char* bytes;
    bool lineDrawing;
  };
  const Row rows[] = {
      {0x82, CharacterSet::utf8, "\xc3\xa9", false},      // é, exact
      {0xC9, CharacterSet::utf8, "\xe2\x95\x94", false},  // ╔
      {0x82, CharacterSet::latin1, "\xe9", false},        // é as itself
      {0x89, CharacterSet::latin1, "\xeb", false},        // ë
      {0x8B, CharacterSet::latin1, "\xef", false},        // ï
      {0xAB, CharacterSet::latin1, "\xbd", false},        // ½
      {0xAB, CharacterSet::latin9, "2", false},           // no ½ in Latin-9
      {0x82, CharacterSet::ascii, "e", false},
      {0x9A, CharacterSet::ascii, "U", false},      // Ü
      {0xC9, CharacterSet::ascii, "l", true},       // ╔ as DEC's upper left corner
      {0xCD, CharacterSet::latin1, "q", true},      // ═
      {0xBA, CharacterSet::ascii, "x", true},       // ║
      {0xB1, CharacterSet::ascii, "a", true},       // ▒
      {0xF8, CharacterSet::latin1, "\xb0", false},  // ° is Latin-1's own
      {0xF8, CharacterSet::ascii, "f", true},       // ° in DEC graphics
      {0x18, CharacterSet::ascii, "^", false},      // ↑
      {0xDB, CharacterSet::ascii, "#", false},      // █: VT100 graphics have none
      {'A', CharacterSet::ascii, "A", false},
  };
  // The DEC set is offered to every row, yet a character the set itself has wins: 0xF8 stays 0xB0
  // in Latin-1 and becomes a line-drawing `f` only in ASCII.
  for (const Row& row : rows) {
    const Glyph glyph = glyphTable(row.set, decSpecialGraphics())[row.code];
    EXPECT_EQ(glyph.bytes, row.bytes) << int{row.code};
    EXPECT_EQ(glyph.lineDrawing, row.lineDrawing) << int{row.code};
  }
  // Without a line-drawing set the lines are plain too.
  EXPECT_EQ(glyphTable(CharacterSet::ascii, {})[0xC9].bytes, "+");
  EXPECT_EQ(glyphTable(CharacterSet::ascii, {})[0xCD].bytes, "=");
}

// A space is a space in every line-drawing set: it needs no switch back.
TEST(GlyphSet, TheRendererSwitchesToTheLinesAndBackInEveryFrame) {
  TextScreen screen;
  screen.setScreenMode(0, 0, 0);
  screen.locate(1, 1);
  screen.printText("\xc9\xcd\xcd\xbb caf\x82");
  TerminalCaps caps;
  caps.characterSet = CharacterSet::ascii;
  // The first string holds pairs, the DEC letter and then the byte this terminal uses for it; here
  // both are the same. The bracketed words stand in for control sequences so that their places in
  // the frame are easy to find.
  caps.lineDrawing = LineDrawing{"llqqkk", "<ON>", "<OFF>", "<READY>"};
  FrameRenderer renderer(caps);
  const std::string bytes = renderer.render(screen);
  EXPECT_NE(bytes.find("<READY>"), std::string::npos) << bytes;
  // The four line glyphs share one switch, and the switch back waits until the `c`.
  EXPECT_NE(bytes.find("<ON>lqqk <OFF>cafe"), std::string::npos) << "[" << bytes << "]";
  // 0x82 must have become a plain `e`, so no byte has its high bit set.
  EXPECT_EQ(std::count_if(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; }), 0);
}

}  // namespace
}  // namespace intro
