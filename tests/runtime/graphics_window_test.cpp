/*
 * Checks how a GraphicsWindow turns logical coordinates into pixels of a 640x480 screen.
 * setLogicalWindow stores the bounds and the y direction, mapToPhysical scales one value on one
 * axis, and clearLogicalWindow returns to plain pixels. Both setting and mapping take the screen
 * and are refused while it is in a text mode.
 */
#include "runtime/graphics_window.h"

#include <gtest/gtest.h>

#include "runtime/run_error.h"

namespace intro {
namespace {

// Mode 12 of a VGA: 640x480 pixels, so x spans 639 and y 479.
TextScreen graphicsScreen() {
  TextScreen screen(defaultStartUp(DisplayKind::vga));
  screen.setScreenMode(12);
  return screen;
}

TEST(GraphicsWindow, MapsFromTheOrderedBoundsWhateverTheCornerOrder) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
    YDirection direction;
    double value;
    Axis axis;
    double pixel;
  };
  // The smaller bound maps to 0 and the larger to the last pixel, whichever corner comes first.
  // Upward y is mirrored: 10 within -20..20 lies at 0.75, which gives 479 * 0.25 = 119.75. Values
  // outside are not clipped: 4 in 0..2 gives 2 * 639 = 1278.
  const Case cases[] = {
      {"the probe's window, x", 0, 0, 1, 1, YDirection::down, 1, Axis::x, 639},
      {"the probe's window, y", 0, 0, 1, 1, YDirection::down, 1, Axis::y, 479},
      {"the probe's window, y upward", 0, 0, 1, 1, YDirection::up, 1, Axis::y, 0},
      {"the probe's window, origin upward", 0, 0, 1, 1, YDirection::up, 0, Axis::y, 479},
      {"x corners swapped", 1, 0, 0, 1, YDirection::down, 1, Axis::x, 639},
      {"x corners swapped, smaller bound", 1, 0, 0, 1, YDirection::down, 0, Axis::x, 0},
      {"y corners swapped", 0, 1, 1, 0, YDirection::down, 1, Axis::y, 479},
      {"y corners swapped, upward", 0, 1, 1, 0, YDirection::up, 1, Axis::y, 0},
      {"both swapped, middle", 10, 20, -10, -20, YDirection::down, 0, Axis::x, 319.5},
      {"both swapped, y middle upward", 10, 20, -10, -20, YDirection::up, 10, Axis::y, 119.75},
      {"outside the window", 0, 0, 2, 2, YDirection::down, 4, Axis::x, 1278},
  };
  for (const Case& c : cases) {
    const TextScreen screen = graphicsScreen();
    GraphicsWindow window;
    window.setLogicalWindow(screen, c.x1, c.y1, c.x2, c.y2, c.direction);
    EXPECT_DOUBLE_EQ(window.mapToPhysical(screen, c.value, c.axis), c.pixel) << c.name;
  }
}

TEST(GraphicsWindow, WithoutAWindowValuesArePixels) {
  const TextScreen screen = graphicsScreen();
  GraphicsWindow window;
  EXPECT_DOUBLE_EQ(window.mapToPhysical(screen, 17.5, Axis::y), 17.5);
  window.setLogicalWindow(screen, 0, 0, 1, 1, YDirection::down);
  // With the 0..1 window still in force, 17.5 on the x axis would map to 17.5 * 639 = 11182.5.
  window.clearLogicalWindow();
  EXPECT_DOUBLE_EQ(window.mapToPhysical(screen, 17.5, Axis::x), 17.5);
}

TEST(GraphicsWindow, RefusesATextModeAndAnEmptyWindow) {
  // Yields 0 when the action throws nothing, so a missing refusal shows up as a mismatch with the
  // expected error number.
  const auto errorOf = [](auto&& action) -> ErrorNumber {
    try {
      action();
    } catch (const ServiceFailure& failure) {
      return failure.number;
    }
    return 0;
  };
  const TextScreen text(defaultStartUp(DisplayKind::vga));
  const TextScreen graphics = graphicsScreen();
  GraphicsWindow window;
  EXPECT_EQ(errorOf([&] { window.mapToPhysical(text, 1, Axis::x); }), err::kIllegalFunctionCall);
  EXPECT_EQ(errorOf([&] { window.setLogicalWindow(text, 0, 0, 1, 1, YDirection::down); }),
            err::kIllegalFunctionCall);
  // Equal x bounds leave the window without width, and the equal y bounds below leave it without
  // height; either one is enough for a refusal.
  EXPECT_EQ(errorOf([&] { window.setLogicalWindow(graphics, 1, 0, 1, 1, YDirection::down); }),
            err::kIllegalFunctionCall);
  EXPECT_EQ(errorOf([&] { window.setLogicalWindow(graphics, 0, 2, 1, 2, YDirection::up); }),
            err::kIllegalFunctionCall);
}

}  // namespace
}  // namespace intro
