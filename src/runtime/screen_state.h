#pragma once
// Everything the text screen holds, as plain values: what a program hands to the module
// that takes its place, so that the module goes on drawing on the same screen.

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/display_kind.h"
#include "runtime/text_screen.h"

namespace intro {

inline constexpr std::size_t kScreenCells = TextScreen::kRows * TextScreen::kMaxColumns;

struct ScreenState {
  DisplayKind kind = DisplayKind::vga;
  DisplayMode mode{0, false};
  int columns = 80;  // 40 or 80
  // The page on display, row-major: cells[(row - 1) * 80 + column - 1]. On a 40-column
  // screen columns 41 to 80 are kept but not shown.
  std::array<ScreenCell, kScreenCells> cells{};
  std::uint8_t currentAttribute = TextScreen::kDefaultAttribute;
  // In pendingWrap the cursor is row 24, column 0.
  Position cursor{1, 1};
  bool pendingWrap = false;
  // The mode and column count found when the first program took the display over; the
  // end of the run gives the display back in that mode.
  DisplayMode startUpMode{0, true};
  int startUpColumns = 80;

  friend bool operator==(const ScreenState&, const ScreenState&) = default;
};

// Whether a state could have come from a TextScreen: a mode the kind accepts (mode 0 of a
// monochrome kind without colour switch), 40 or 80 columns (in a graphics mode the
// columns that mode gives), the cursor on the screen or,
// with pendingWrap, at row 24, column 0.
bool isConsistent(const ScreenState& state);

}  // namespace intro
