// The arithmetic of the GIF recording: delays, blink pieces and changed rectangles.
#include "capture/gif_frames.h"

#include <gtest/gtest.h>

#include <numeric>

#include "runtime/clock.h"

namespace intro {
namespace {

TEST(GifFrames, DelaysCarryTheRoundingSoTheTotalStaysExact) {
  // The intro's frames: a wait of 18 ticks, eight of one, another of 18.
  std::vector<double> introTimes;
  for (const int tick : {0, 18, 19, 20, 21, 22, 23, 24, 25, 26, 44}) {
    // The times are not whole hundredths, which is why the delays of single ticks alternate: ticks
    // 18 to 21 fall on 99, 104, 110 and 115 hundredths, giving 5, 6, 5.
    introTimes.push_back(tick / kTicksPerSecond);
  }
  struct Case {
    const char* what;
    std::vector<double> seconds;
    std::vector<int> delays;
  };
  // Each delay is the difference of two rounded times, not a rounded difference. The times 1.004,
  // 1.016 and 1.026 round to 100, 102 and 103, hence {2, 1}; rounding the gaps themselves would
  // give {1, 1} and lose a hundredth.
  const Case cases[] = {
      {"the intro's waits", introTimes, {99, 5, 6, 5, 6, 5, 6, 5, 6, 99}},
      {"shorter than a hundredth", {0, 0.004, 0.008, 0.012, 0.016}, {0, 1, 0, 1}},
      {"a start that is not zero", {1.004, 1.016, 1.026}, {2, 1}},
      {"one time, no delay", {0.5}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(delaysInHundredths(c.seconds), c.delays) << c.what;

  // However the times fall, the delays add up to the rounded span.
  std::vector<double> ragged;
  // At this spacing, rounding each gap by itself would give 199 * 5 = 995 hundredths, while the
  // true span rounds to 1093.
  for (int i = 0; i < 200; ++i) ragged.push_back(i * 0.0549316);
  const std::vector<int> delays = delaysInHundredths(ragged);
  EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), 0),
            hundredthsAt(ragged.back()) - hundredthsAt(ragged.front()));
}

TEST(GifFrames, BlinkPiecesFollowTheVgaPhasesAndKeepClearOfScreenChanges) {
  constexpr double p = kBlinkPhaseSeconds;  // 0.2286 s
  const auto shown = BlinkPhase::shown;
  const auto hidden = BlinkPhase::hidden;
  struct Case {
    const char* what;
    double start, end;
    std::vector<BlinkPiece> pieces;
  };
  // Even multiples of p begin a shown phase and odd ones a hidden phase. A start at 0.22 rounds to
  // 22 hundredths and the change at p to 23, so the one-hundredth piece is dropped and the new
  // phase is taken from the start. An empty span still yields one piece.
  const Case cases[] = {
      {"inside the first phase", 0, 0.1, {{0, shown}}},
      {"over two phase changes", 0, 0.5, {{0, shown}, {p, hidden}, {2 * p, shown}}},
      {"a change a hundredth after the start is left out",
       0.22,
       0.5,
       {{0.22, hidden}, {2 * p, shown}}},
      {"a change a hundredth before the end is left out", 0, p + 0.01, {{0, shown}}},
      {"starting in a hidden phase", 0.3, 0.4, {{0.3, hidden}}},
      {"an empty span", 0.3, 0.3, {{0.3, hidden}}},
      {"the phases run on from the picture's start",
       10 * p + 0.05,
       11 * p + 0.05,
       {{10 * p + 0.05, shown}, {11 * p, hidden}}},
  };
  for (const Case& c : cases) EXPECT_EQ(blinkPieces(c.start, c.end), c.pieces) << c.what;

  // Three seconds of blinking: 13 changes, every piece at least two hundredths long.
  const std::vector<BlinkPiece> hold = blinkPieces(1.0, 4.0);
  // Second 1.0 lies in phase 4 and second 4.0 in phase 17, so the changes fall at 5p to 17p: 13
  // changes, 14 pieces.
  ASSERT_EQ(hold.size(), 14u);
  for (std::size_t i = 0; i < hold.size(); ++i) {
    // A piece stores only its start; it ends where the next one starts, or at the end of the span
    // for the last.
    const double end = i + 1 < hold.size() ? hold[i + 1].start : 4.0;
    EXPECT_GE(hundredthsAt(end) - hundredthsAt(hold[i].start), kShortestBlinkPieceHundredths);
    if (i > 0) {
      EXPECT_NE(hold[i].phase, hold[i - 1].phase) << i;
    }
  }
}

IndexedImage blankImage() {
  IndexedImage image;
  // Index 1 everywhere, so that the 9 written by the test below differs at whichever pixel it
  // lands on.
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 1);
  return image;
}

TEST(GifFrames, ChangedRectHoldsEveryPixelThatDiffers) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> changed;  // x, y
    PixelRect rect;
  };
  // Width and height count both end pixels: x from 3 to 700 is 698 wide, and y from 2 to 10 is 9
  // high.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{5, 7}}, {5, 7, 1, 1}},
      {"two far apart", {{3, 10}, {700, 2}}, {3, 2, 698, 9}},
      {"a row of one cell", {{9, 16}, {17, 16}}, {9, 16, 9, 1}},
      {"the corners", {{0, 0}, {719, 399}}, {0, 0, 720, 400}},
      {"the other corners", {{719, 0}, {0, 399}}, {0, 0, 720, 400}},
  };
  const IndexedImage before = blankImage();
  for (const Case& c : cases) {
    IndexedImage after = before;
    for (const auto& [x, y] : c.changed) after.pixels[static_cast<std::size_t>(y) * 720 + x] = 9;
    EXPECT_EQ(changedRect(before, after), c.rect) << c.what;
    // With no difference the rectangle must report itself empty, which callers can tell from a
    // one-pixel change.
    EXPECT_EQ(changedRect(before, after).empty(), c.changed.empty()) << c.what;
  }
}

}  // namespace
}  // namespace intro
