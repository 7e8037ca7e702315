/*
 * Works out the timing and the changed area of picture frames. Times in seconds become hundredths
 * by one shared rounding, which the blink cuts use too, so a piece is measured as the delays will
 * be. The image comparison is separate and keeps no state.
 */
#include "capture/gif_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace intro {

int hundredthsAt(double seconds) {
  return static_cast<int>(std::lround(seconds * 100.0));
}

std::vector<int> delaysInHundredths(const std::vector<double>& seconds) {
  std::vector<int> delays;
  for (std::size_t i = 1; i < seconds.size(); ++i) {
    // Times 0, 0.014 and 0.028 round to 0, 1 and 3, giving delays 1 and 2; rounding each
    // difference by itself would give 1 and 1 and lose time.
    delays.push_back(hundredthsAt(seconds[i]) - hundredthsAt(seconds[i - 1]));
  }
  return delays;
}

namespace {

BlinkPhase phaseAt(double seconds) {
  const auto phase = static_cast<long long>(std::floor(seconds / kBlinkPhaseSeconds));
  return phase % 2 == 0 ? BlinkPhase::shown : BlinkPhase::hidden;
}

}  // namespace

std::vector<BlinkPiece> blinkPieces(double start, double end) {
  std::vector<double> cuts{start};
  const int first = hundredthsAt(start);
  const int last = hundredthsAt(end);
  for (auto k = static_cast<long long>(std::floor(start / kBlinkPhaseSeconds)) + 1;; ++k) {
    const double cut = static_cast<double>(k) * kBlinkPhaseSeconds;
    if (cut >= end) break;
    const int at = hundredthsAt(cut);
    // For 0.22 to 0.5 the change at 0.229 is dropped (23 - 22 = 1), while the one at 0.457 stays
    // (46 - 22 = 24, 50 - 46 = 4).
    if (at - first >= kShortestBlinkPieceHundredths && last - at >= kShortestBlinkPieceHundredths) {
      cuts.push_back(cut);
    }
  }
  std::vector<BlinkPiece> pieces;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const double to = i + 1 < cuts.size() ? cuts[i + 1] : std::max(end, start);
    // The middle decides because a piece may begin just before a dropped change: 0.22 to 0.457 has
    // its middle near 0.339, in the hidden phase.
    pieces.push_back({cuts[i], phaseAt((cuts[i] + to) / 2)});
  }
  return pieces;
}

PixelRect changedRect(const IndexedImage& before, const IndexedImage& after) {
  const auto row = [](const IndexedImage& image, int y) {
    return image.pixels.data() + static_cast<std::size_t>(y) * image.width;
  };
  const auto rowDiffers = [&](int y) {
    return std::memcmp(row(before, y), row(after, y), static_cast<std::size_t>(after.width)) != 0;
  };
  int top = 0;
  while (top < after.height && !rowDiffers(top)) ++top;
  if (top == after.height) return {};
  // Some row is known to differ here, so the upward search needs no bound.
  int bottom = after.height - 1;
  while (!rowDiffers(bottom)) --bottom;
  int left = after.width;
  int right = -1;
  // Each row is searched only outside the borders found so far, so left only shrinks and right
  // only grows.
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t* a = row(before, y);
    const std::uint8_t* b = row(after, y);
    for (int x = 0; x < left; ++x) {
      if (a[x] != b[x]) {
        left = x;
        break;
      }
    }
    for (int x = after.width - 1; x > right; --x) {
      if (a[x] != b[x]) {
        right = x;
        break;
      }
    }
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace intro
