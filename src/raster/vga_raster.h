#pragma once
// The text screen as a VGA puts it on the monitor: 720 by 400 pixels, 25 rows of 16
// pixel lines, 80 cells of 9 pixels. The character generator supplies 8 columns; the 9th
// repeats the 8th for the line-drawing codes 0xC0 to 0xDF, so frames and bars join
// across cells, and is background for every other code. A 40-column screen has cells of
// twice the width. Blinking characters are drawn in the phase asked for (visible unless
// told otherwise; hidden, they show their background alone); a graphics mode is all black.
//
// On a monochrome display (`depth` monochrome) the cells take the monochrome rule of
// render/monochrome.h in grey and white on black, and an underlined cell has its
// underline across all its dots on its last scan line, 15 (counted from 0), where a
// monochrome adapter draws it: the MDA, and the EGA in mode 7, on line 13 of their
// 14-line cells, the VGA's mode 7 on line 15 of its 16. It lies below every descender
// of a 16-line VGA font (they reach line 14, the underscore sits on line 13), so it
// never crosses a glyph, and the font's empty first lines keep the underlines of two
// rows apart.

#include <cstdint>
#include <vector>

#include "raster/psf_font.h"
#include "render/palette.h"
#include "runtime/text_screen.h"

namespace intro {

struct IndexedImage {
  static constexpr int kWidth = 720;
  static constexpr int kHeight = 400;
  static constexpr int kCellWidth = 9;  // at 80 columns
  int width = kWidth;
  int height = kHeight;
  std::vector<std::uint8_t> pixels;  // row-major, one colour number 0 to 15 each
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

enum class BlinkPhase { shown, hidden };

inline constexpr int kUnderlineScanLine = 15;

IndexedImage rasterizeVga(const TextScreen& screen, const CodePageFont& font,
                          ColorDepth depth = ColorDepth::truecolor,
                          BlinkPhase blink = BlinkPhase::shown);

// Whether any cell on display blinks, so that its two phases look different.
bool hasBlinkingCells(const TextScreen& screen);

}  // namespace intro
