#include "runtime/graphics_window.h"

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
  if (x1 == x2 || y1 == y2) fail(err::kIllegalFunctionCall);
  window_ = Window{x1, y1, x2, y2, direction};
}

double GraphicsWindow::mapToPhysical(const TextScreen& screen, double value, Axis axis) const {
  requireGraphics(screen);
  if (!window_) return value;
  const PixelSize size = graphicsPixelSize(screen.kind(), screen.mode().number);
  const Window& w = *window_;
  if (axis == Axis::x) return (value - w.x1) / (w.x2 - w.x1) * (size.width - 1);
  const double span = size.height - 1;
  if (w.direction == YDirection::down) return (value - w.y1) / (w.y2 - w.y1) * span;
  return (w.y2 - value) / (w.y2 - w.y1) * span;
}

}  // namespace intro
