#pragma once
// The text screen as a VGA puts it on the monitor: 720 by 400 pixels, 25 rows of 16
// pixel lines, 80 cells of 9 pixels. The character generator supplies 8 columns; the 9th
// repeats the 8th for the line-drawing codes 0xC0 to 0xDF, so frames and bars join
// across cells, and is background for every other code. A 40-column screen has cells of
// twice the width. Blinking characters are drawn in the phase asked for, the visible one
// unless told otherwise (in the hidden phase such a cell shows its background only); a
// graphics mode is all black.

#include <cstdint>
#include <vector>

#include "capture/psf_font.h"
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

enum class BlinkPhase { visible, hidden };

IndexedImage rasterizeVga(const TextScreen& screen, const CodePageFont& font,
                          BlinkPhase phase = BlinkPhase::visible);

// Whether a cell on display blinks, so that the two phases differ.
bool showsBlinkingCell(const TextScreen& screen);

}  // namespace intro
