#pragma once
// Screens the model draws for the picture tests: one with text, colours, blinking and a
// line-drawing cell, and one cell of every monochrome attribute class.

#include <iterator>

#include "runtime/text_screen.h"

namespace intro::testing {

// Row 1: "<A&>" yellow on brown, then a blinking white-on-red 'B', rest light grey on
// black. Row 25 ends in a horizontal line (0xC4) in column 80.
inline TextScreen sampleScreen() {
  TextScreen screen;
  screen.setScreenMode(0, 0, 0);
  screen.setColors(14, 6);
  screen.printText("<A&>");
  screen.setColors(31, 4);
  screen.printText("B");
  screen.setColors(7, 0);
  screen.locate(25, 80);
  screen.printText("\xC4");
  return screen;
}

// One cell of every monochrome class in row 1, an 'X' each: attribute and what a
// monochrome display paints (glyph colour, background, underline).
struct MonoCell {
  std::uint8_t attribute;
  std::uint8_t foreground, background;
  bool underline;
};
inline constexpr MonoCell kMonoCells[] = {
    {0x07, 7, 0, false},   // normal
    {0x0F, 15, 0, false},  // bright
    {0x01, 7, 0, true},    // underline
    {0x09, 15, 0, true},   // bright underline
    {0x70, 0, 7, false},   // reverse
    {0x00, 0, 0, false},   // invisible
    {0x87, 7, 0, false},   // blinking, in its visible phase
    {0xF0, 0, 7, false},   // blinking reverse
    {0x1E, 15, 0, false},  // a colour attribute: bright on black
    {0x71, 7, 0, true},    // foreground 1 on grey: underlined, not reverse
};

inline TextScreen monoScreen() {
  TextScreen screen;
  screen.setScreenMode(0, 0, 0);
  for (const MonoCell& cell : kMonoCells) {
    const int a = cell.attribute;
    screen.setColors((a & 0x0F) | ((a & 0x80) != 0 ? 16 : 0), (a >> 4) & 0x07);
    screen.printText("X");
  }
  return screen;
}

}  // namespace intro::testing
