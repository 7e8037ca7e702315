/*
 * Works out what to send a terminal for each of the 256 codes of code page 437. glyphTable takes a
 * code's Unicode glyph and tries, in order, the locale's own character set, the terminal's
 * line-drawing set and a plain ASCII look-alike; the last has an answer for every code, so no
 * entry stays empty. The character set it needs can be had from a codeset name through
 * characterSetOfCodeset.
 */
#include "render/glyph_set.h"

#include <algorithm>

#include "render/cp437.h"

namespace intro {
namespace {

// Code page 437 from 0x80 on, as the plain character nearest to each glyph: letters
// without their accents, lines and corners as - | +, shades and blocks as #.
constexpr std::string_view kPlainHigh =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 0x80
    "aiounNao?--24!<>###|++++++|+++++"   // 0xA0
    "++++-++++++++=+++++++++++++#####"   // 0xC0
    "asGpSsutFOOd8fen=+><||/~o..vn2# ";  // 0xE0

// nearestPlainCharacter indexes this with code - 0x80, so a missing or extra character would shift
// the codes after it: 0xC4 reads index 68, the '-' in the third row.
static_assert(kPlainHigh.size() == 128);

// 0x00 to 0x1F and 0x7F: the glyphs code page 437 shows for the control codes.
constexpr std::string_view kPlainLow = " oo****o#o#mfdd*><|!PS-|^v><L-^v";
static_assert(kPlainLow.size() == 32);

// The VT100 graphics character drawing each line, shade and block of code page 437.
char decGraphic(char32_t glyph) {
  // Single, double and mixed lines share one character, as do the three shades. The result is a
  // key for lineDrawingByte to look up, not yet the byte to send; 0 means there is none.
  switch (glyph) {
    case U'─':
    case U'═':
      return 'q';
    case U'│':
    case U'║':
      return 'x';
    case U'┌':
    case U'╔':
    case U'╒':
    case U'╓':
      return 'l';
    case U'┐':
    case U'╗':
    case U'╕':
    case U'╖':
      return 'k';
    case U'└':
    case U'╚':
    case U'╘':
    case U'╙':
      return 'm';
    case U'┘':
    case U'╝':
    case U'╛':
    case U'╜':
      return 'j';
    case U'├':
    case U'╠':
    case U'╞':
    case U'╟':
      return 't';
    case U'┤':
    case U'╣':
    case U'╡':
    case U'╢':
      return 'u';
    case U'┬':
    case U'╦':
    case U'╤':
    case U'╥':
      return 'w';
    case U'┴':
    case U'╩':
    case U'╧':
    case U'╨':
      return 'v';
    case U'┼':
    case U'╬':
    case U'╪':
    case U'╫':
      return 'n';
    case U'░':
    case U'▒':
    case U'▓':
      return 'a';
    case U'█':
      return '0';
    case U'°':
      return 'f';
    case U'±':
      return 'g';
    case U'≤':
      return 'y';
    case U'≥':
      return 'z';
    case U'π':
      return '{';
    case U'£':
      return '}';
    case U'·':
    case U'∙':
      return '~';
    case U'♦':
      return '`';
    default:
      return 0;
  }
}

// A true result also promises that the code point is its own byte value, which glyphTable relies
// on when it casts. UTF-8 is dealt with before this is called.
bool inCharacterSet(char32_t glyph, CharacterSet set) {
  if (glyph < 0x80) return true;
  if (set == CharacterSet::ascii || glyph < 0xA0 || glyph > 0xFF) return false;
  if (set == CharacterSet::latin9) {
    // Latin-9 puts other characters at these eight positions, so byte 0xBD would not show as one
    // half there.
    constexpr char32_t kReplaced[] = {0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE};
    return std::find(std::begin(kReplaced), std::end(kReplaced), glyph) == std::end(kReplaced);
  }
  return true;
}

// What the terminal wants for VT100 graphics character `dec` in its line-drawing set;
// 0 where it has none.
char lineDrawingByte(const LineDrawing& lines, char dec) {
  // Without a sequence to switch the set on, its characters would appear as ordinary letters.
  if (lines.on.empty()) return 0;
  // The pairs lie flat, key then byte; the bound skips an odd character left at the end, and the
  // first matching key wins.
  for (std::size_t i = 0; i + 1 < lines.pairs.size(); i += 2) {
    if (lines.pairs[i] == dec) return lines.pairs[i + 1];
  }
  return 0;
}

// Dropping the separators lets "UTF-8", "utf_8" and "utf8" compare equal. Only A to Z are changed,
// whatever the locale.
std::string lowercase(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '-' || c == '_') continue;
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return out;
}

}  // namespace

CharacterSet characterSetOfCodeset(std::string_view codeset) {
  const std::string name = lowercase(codeset);
  if (name == "utf8") return CharacterSet::utf8;
  if (name == "iso88591" || name == "latin1") return CharacterSet::latin1;
  if (name == "iso885915" || name == "latin9") return CharacterSet::latin9;
  // An unknown name gets the narrowest set, whose bytes all stay below 0x80.
  return CharacterSet::ascii;
}

std::string_view characterSetName(CharacterSet set) {
  switch (set) {
    case CharacterSet::utf8:
      return "UTF-8";
    case CharacterSet::latin1:
      return "ISO-8859-1";
    case CharacterSet::latin9:
      return "ISO-8859-15";
    case CharacterSet::ascii:
      break;
  }
  return "ASCII";
}

LineDrawing decSpecialGraphics() {
  // Each key maps to itself. '0' has no pair, so under ASCII a full block ends up as '#'.
  return LineDrawing{"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", ""};
}

char nearestPlainCharacter(std::uint8_t code) {
  if (code < 0x20) return kPlainLow[code];
  if (code == 0x7F) return '^';
  if (code < 0x80) return static_cast<char>(code);
  return kPlainHigh[code - 0x80];
}

std::array<Glyph, 256> glyphTable(CharacterSet set, const LineDrawing& lines) {
  std::array<Glyph, 256> table;
  // The counter is an int because an 8-bit one would wrap at 255 and never end the loop.
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    Glyph& glyph = table[c];
    const char32_t shown = cp437ToUnicode(c);
    if (set == CharacterSet::utf8) {
      glyph.bytes = cp437ToUtf8(c);
    } else if (inCharacterSet(shown, set)) {
      // Coming before line drawing, this spares a switch of sets: in Latin-1 the degree sign is
      // sent as byte 0xB0, while ASCII has to go on to 'f'.
      glyph.bytes = std::string(1, static_cast<char>(shown));
    } else if (const char dec = lineDrawingByte(lines, decGraphic(shown)); dec != 0) {
      glyph.bytes = std::string(1, dec);
      // The flag tells the writer to switch sets before this byte; without it a horizontal line
      // would print as the letter q.
      glyph.lineDrawing = true;
    } else {
      glyph.bytes = std::string(1, nearestPlainCharacter(c));
    }
  }
  return table;
}

}  // namespace intro
