/*
 * Paints the screen cell by cell into an image that starts filled with colour 0. For each cell
 * cellPaint gives the two colours, nineDotLine the dots of each glyph line, and the innermost loop
 * writes one colour or the other per dot. Nothing is kept between calls, so each blink phase is a
 * full drawing of its own.
 */
#include "raster/vga_raster.h"

#include "render/monochrome.h"

namespace intro {
namespace {

bool repeatsLastColumn(std::uint8_t code) {
  return code >= 0xC0 && code <= 0xDF;
}

// One glyph line as 9 pixels, bit 8 the leftmost.
unsigned nineDotLine(std::uint8_t code, std::uint8_t bits) {
  // Bits 0x81 become 0x103 for code 0xC4, whose last dot is repeated, and 0x102 for 'A', whose
  // ninth dot stays off.
  return static_cast<unsigned>(bits) << 1 | (repeatsLastColumn(code) ? bits & 1u : 0u);
}

int visibleColumns(const TextScreen& screen) {
  // Graphics modes count as 80 columns, which keeps the scale at 1.
  return screen.mode().isText() ? screen.columns() : TextScreen::kMaxColumns;
}

bool blinks(const ScreenCell& cell) {
  return (cell.attribute & 0x80) != 0;
}

}  // namespace

bool hasBlinkingCells(const TextScreen& screen) {
  if (!screen.mode().isText()) return false;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      if (blinks(visibleCell(screen, row, column))) return true;
    }
  }
  return false;
}

IndexedImage rasterizeVga(const TextScreen& screen, const CodePageFont& font, ColorDepth depth,
                          BlinkPhase blink) {
  IndexedImage image;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  const int columns = visibleColumns(screen);
  const int scale = TextScreen::kMaxColumns / columns;  // 40 columns: each dot twice
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const ScreenCell cell = visibleCell(screen, row, column);
      const CellPaint paint = cellPaint(cell.attribute, depth);
      const std::uint8_t bg = paint.background;
      // A blinking cell in its hidden phase shows its background alone, underline too.
      const bool hidden = blink == BlinkPhase::hidden && paint.blink;
      const std::uint8_t fg = hidden ? bg : paint.foreground;
      // Columns count from 1: at 40 columns, column 3 starts at (3 - 1) * 9 * 2 = 36.
      const int left = (column - 1) * IndexedImage::kCellWidth * scale;
      for (int line = 0; line < CodePageFont::kHeight; ++line) {
        const bool underline = paint.underline && line == kUnderlineScanLine;
        const unsigned dots =
            underline ? 0x1FFu : nineDotLine(cell.character, font.glyphs[cell.character][line]);
        std::uint8_t* out =
            &image.pixels[static_cast<std::size_t>((row - 1) * 16 + line) * image.width + left];
        for (int x = 0; x < IndexedImage::kCellWidth * scale; ++x) {
          // Dividing by the scale doubles dots: at scale 2, x 0 and 1 both read bit 8, x 16 and 17
          // bit 0.
          const bool on = dots >> (IndexedImage::kCellWidth - 1 - x / scale) & 1u;
          out[x] = on ? fg : bg;
        }
      }
    }
  }
  return image;
}

}  // namespace intro
