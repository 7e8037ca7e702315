#pragma once
// The bytes each code page 437 glyph is written as, in the character set of the user's
// locale. In UTF-8 every glyph is exact. In any other set no byte goes out that the set
// does not have: a letter the set has is written as itself (é, ë and ï in Latin-1), the
// lines, the shades and the full block through the terminal's line-drawing set (DEC
// special graphics, switched to and from as its terminfo entry says), and everything
// else as the nearest plain character (ASCII).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace intro {

enum class CharacterSet {
  utf8,
  latin1,  // ISO-8859-1
  latin9,  // ISO-8859-15: Latin-1 but for eight positions (the euro sign, Œ, œ, ...)
  ascii,   // ANSI_X3.4-1968 (LANG=C) and every set not named above
};

// The set of a locale's codeset name (nl_langinfo(CODESET)), in any spelling ("UTF-8",
// "utf8", "ISO-8859-1", "ISO8859-1", "iso88591").
CharacterSet characterSetOfCodeset(std::string_view codeset);
// Its usual name, for the user.
std::string_view characterSetName(CharacterSet set);

// The terminal's line-drawing set: `pairs` as terminfo's acsc (a VT100 graphics
// character, then what this terminal wants for it, pair after pair), `on` and `off`
// switch to it and back (smacs, rmacs), `ready` prepares it once (enacs). Without `on`
// there is none.
struct LineDrawing {
  std::string pairs;
  std::string on;
  std::string off;
  std::string ready;
  friend bool operator==(const LineDrawing&, const LineDrawing&) = default;
};

// DEC special graphics as the VT100 and every terminal after it switch to it (ESC ( 0
// and back with ESC ( B), for a terminal told by its name.
LineDrawing decSpecialGraphics();

struct Glyph {
  std::string bytes;
  bool lineDrawing = false;  // written while the line-drawing set is on
};

// The glyphs of all 256 codes in `set`; `lines` is used where the set lacks a glyph.
std::array<Glyph, 256> glyphTable(CharacterSet set, const LineDrawing& lines);

// The plain (ASCII) character nearest to code page 437's `code`.
char nearestPlainCharacter(std::uint8_t code);

}  // namespace intro
