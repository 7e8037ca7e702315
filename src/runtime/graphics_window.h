#pragma once
// Logical coordinates over a graphics mode's pixels, as far as the probe measures with
// them: a window maps a logical rectangle onto the whole screen.

#include <optional>

#include "runtime/text_screen.h"

namespace intro {

enum class Axis { x, y };
enum class YDirection { up, down };

class GraphicsWindow {
 public:
  // Error 5 in a text mode, or when a pair of bounds is equal. The corners may come in
  // any order: the window runs from the smaller to the larger bound of each pair.
  void setLogicalWindow(const TextScreen& screen, double x1, double y1, double x2, double y2,
                        YDirection direction);
  // The pixel coordinate of logical `value`: the smaller bound maps to pixel 0 (for y
  // growing upward, to the bottom row); error 5 in a text mode.
  double mapToPhysical(const TextScreen& screen, double value, Axis axis) const;
  // Back to pixel coordinates.
  void clearLogicalWindow() { window_.reset(); }

 private:
  struct Window {
    double xMin, yMin, xMax, yMax;
    YDirection direction;
  };
  std::optional<Window> window_;
};

}  // namespace intro
