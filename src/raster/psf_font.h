#pragma once
// Console bitmap fonts in the PSF formats (PSF1 and PSF2, with or without a Unicode
// table), and the 8x16 code page 437 font a VGA screenshot is drawn with. Pure: bytes in,
// glyphs out; finding and decompressing font files is the caller's part.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/result.h"

namespace intro {

struct PsfFont {
  int width = 0;
  int height = 0;
  int glyphCount = 0;
  int bytesPerRow = 0;                // (width + 7) / 8; the leftmost pixel is bit 7
  std::vector<std::uint8_t> bitmaps;  // glyphCount * height * bytesPerRow
  std::map<char32_t, int> unicode;    // code point to glyph; empty without a table

  // The glyph that shows `cp`: through the Unicode table, or, in a font without one,
  // glyph cp itself (such fonts are laid out in code page order).
  std::optional<int> glyphFor(char32_t cp) const;
};

// Checks every size and offset against the data: a damaged file is refused with the
// reason, never read past its end.
Result<PsfFont> parsePsf(std::span<const std::uint8_t> bytes);

// A VGA character generator: 256 glyphs of 8 by 16 pixels, one byte per row.
struct CodePageFont {
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 16;
  std::array<std::array<std::uint8_t, kHeight>, 256> glyphs{};
};

// The code page 437 glyphs from `fonts` (all 8x16): each code is looked up by its
// Unicode glyph, in the first font that has it. A code no font has shows the first
// font's replacement character (U+FFFD, else '?').
CodePageFont codePageFontFrom(const std::vector<PsfFont>& fonts);

}  // namespace intro
