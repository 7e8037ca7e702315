#pragma once
// The arithmetic of an animated picture of the screen, apart from any encoder: when each
// picture frame starts in hundredths of a second, which rectangle of the raster changed,
// and where the blinking cells change phase. Pure, so its rules are tested as tables.

#include <vector>

#include "raster/vga_raster.h"

namespace intro {

// A picture frame's delay is counted in hundredths of a second. Each start is rounded
// from the picture's own clock and a delay is the difference of two rounded starts, so
// the rounding never adds up: delay_i = round(100 t_(i+1)) - round(100 t_i).
int hundredthsAt(double seconds);
// The delays between successive times (one fewer than `seconds`), by the rule above.
std::vector<int> delaysInHundredths(const std::vector<double>& seconds);

// A VGA blinks at a period of 32 frames of its 70 Hz refresh: 16 frames shown, 16 hidden.
inline constexpr double kBlinkPhaseSeconds = 16.0 / 70.0;
// Viewers stretch a delay under two hundredths to a tenth of a second or more, so no
// blink phase change is put that close to a change of the screen.
inline constexpr int kShortestBlinkPieceHundredths = 2;

// One stretch of a screen that has blinking cells, in one blink phase.
struct BlinkPiece {
  double start;  // seconds on the picture's clock
  BlinkPhase phase;
  friend bool operator==(const BlinkPiece&, const BlinkPiece&) = default;
};

// Cuts [start, end) at the phase changes of a blink that runs from the picture's start,
// shown first. A change closer than kShortestBlinkPieceHundredths to either end is left
// out; each piece then takes the phase of its middle. An empty span gives one piece.
std::vector<BlinkPiece> blinkPieces(double start, double end);

// A rectangle of pixels; width and height 0 when nothing changed.
struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width == 0 || height == 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The smallest rectangle that holds every pixel in which the two images (of one size)
// differ.
PixelRect changedRect(const IndexedImage& before, const IndexedImage& after);

}  // namespace intro
