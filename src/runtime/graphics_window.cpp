/*
 * Scales logical coordinates linearly to pixels through an optional window; while none is set,
 * values pass through unchanged.
 */
#include "runtime/graphics_window.h"

#include <algorithm>

#include "runtime/run_error.h"

namespace intro {
namespace {
void requireGraphics(const TextScreen& screen) {
  if (screen.mode().isText()) fail(err::kIllegalFunctionCall);
}
}  // namespace

void GraphicsWindow::setLogicalWindow(const TextScreen& screen, double x1, double y1, double x2,
                                      double y2, YDirection direction) {
  requireGraphics(screen);
  // Equal bounds would make mapToPhysical divide by zero. The checks come before the assignment,
  // so a failed call keeps the previous window.
  if (x1 == x2 || y1 == y2) fail(err::kIllegalFunctionCall);
  // The window is the rectangle the corners span, whichever corner comes first.
  window_ =
      Window{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), direction};
}

double GraphicsWindow::mapToPhysical(const TextScreen& screen, double value, Axis axis) const {
  requireGraphics(screen);
  if (!window_) return value;
  const PixelSize size = graphicsPixelSize(screen.kind(), screen.mode().number);
  const Window& w = *window_;
  // Pixels count from 0, hence the minus one: over 640 pixels, 50 in a window from 0 to 100 gives
  // 319.5, left unrounded.
  if (axis == Axis::x) return (value - w.xMin) * ((size.width - 1) / (w.xMax - w.xMin));
  const double heightSpan = size.height - 1;
  const double fromTop = (value - w.yMin) * (heightSpan / (w.yMax - w.yMin));
  return w.direction == YDirection::down ? fromTop : heightSpan - fromTop;
}

}  // namespace intro
