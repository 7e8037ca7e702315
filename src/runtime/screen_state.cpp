/*
 * Carries a text screen over as plain values: state() copies it out, and the TextScreen
 * constructor rebuilds it once isConsistent has accepted the values. Only the page on display
 * travels; it arrives in page 0, whichever page it came from.
 */
#include "runtime/screen_state.h"

#include <optional>

#include "runtime/run_error.h"

namespace intro {
namespace {

bool isConsistentMode(DisplayKind kind, DisplayMode mode) {
  if (!acceptsMode(kind, mode.number)) return false;
  // Only the colour variants of text mode 0 carry the switch.
  return !mode.colourSwitch || (mode.isText() && !isMonochrome(kind));
}

bool isConsistentCursor(const ScreenState& s) {
  // A pending wrap is the one case where column 0 is valid, so it needs an exact match instead of
  // the range test below.
  if (s.pendingWrap) return s.cursor == Position{TextScreen::kScrollRows, 0};
  return s.cursor.row >= 1 && s.cursor.row <= TextScreen::kRows && s.cursor.column >= 1 &&
         s.cursor.column <= s.columns;
}

bool isColumnCount(int columns) {
  return columns == 40 || columns == 80;
}

// A graphics mode has the columns it gives; only text mode 0 keeps those it found.
bool isColumnCountOf(DisplayMode mode, int columns) {
  const std::optional<int> given = modeColumns(mode.number);
  return given ? *given == columns : isColumnCount(columns);
}

}  // namespace

bool isConsistent(const ScreenState& s) {
  return isConsistentMode(s.kind, s.mode) && isConsistentMode(s.kind, s.startUpMode) &&
         s.startUpMode.isText() && isColumnCountOf(s.mode, s.columns) &&
         isColumnCount(s.startUpColumns) && isConsistentCursor(s);
}

TextScreen::TextScreen(const ScreenState& state)
    : kind_(state.kind),
      mode_(state.mode),
      columns_(state.columns),
      startUpMode_(state.startUpMode),
      startUpColumns_(state.startUpColumns),
      currentAttribute_(state.currentAttribute),
      cursor_(state.cursor),
      pendingWrap_(state.pendingWrap) {
  // Throwing here leaves no screen object behind, and no cell has been copied yet.
  if (!isConsistent(state)) fail(err::kIllegalFunctionCall);
  auto& page = pages_[0];
  for (int r = 0; r < kRows; ++r) {
    // The stride is kMaxColumns whatever the column count, so row 2 starts at index 80 even on a
    // 40-column screen.
    for (int c = 0; c < kMaxColumns; ++c) page[r][c] = state.cells[r * kMaxColumns + c];
  }
}

ScreenState TextScreen::state() const {
  ScreenState s;
  s.kind = kind_;
  s.mode = mode_;
  s.columns = columns_;
  // This is the visual page, not the active one: text printed to a hidden page is not part of the
  // state.
  const auto& page = pages_[visualPage_];
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kMaxColumns; ++c) s.cells[r * kMaxColumns + c] = page[r][c];
  }
  s.currentAttribute = currentAttribute_;
  s.cursor = cursor_;
  s.pendingWrap = pendingWrap_;
  s.startUpMode = startUpMode_;
  s.startUpColumns = startUpColumns_;
  return s;
}

}  // namespace intro
