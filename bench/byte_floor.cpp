/*
 * Turns each frame into a grid of cell looks, finds the runs that differ from the grid shown
 * before and prices them in bytes without writing anything. floorBytes finds the runs and runBytes
 * prices them. One Terminal carries the cursor and pen from run to run and from frame to frame, so
 * frames must be taken in order and each count depends on those before it.
 */
#include "byte_floor.h"

#include <array>
#include <optional>

#include "render/cp437.h"
#include "render/cursor_moves.h"
#include "render/frame_renderer.h"
#include "render/pen.h"

namespace intro::bench {
namespace {

using Row = std::array<CellLook, TextScreen::kMaxColumns>;
using Grid = std::array<Row, TextScreen::kRows>;

// ECH is ESC [ n X: three fixed bytes plus the digits of n, with a count of 1 left out. So 1 blank
// costs 3 bytes, 5 cost 4 and 12 cost 5. Holds for n up to 99.
int eraseBytes(int n) {
  return 3 + (n == 1 ? 0 : n >= 10 ? 2 : 1);
}

struct Terminal {
  CursorState cursor = CursorState::unknown();
  std::optional<Pen> pen;
  bool backColorErase = true;
};

// One run of changed cells, columns first..last of a row.
std::size_t runBytes(Terminal& t, const Row& cells, int row, int first, int last) {
  std::size_t bytes = static_cast<std::size_t>(moveCursor(t.cursor, row, first));
  int c = first;
  while (c <= last) {
    const CellLook& look = cells[c - 1];
    if (!look.isPlainBlank()) {
      bytes += static_cast<std::size_t>(changePen(t.pen, look.pen));
      t.pen = look.pen;
      bytes += cp437ToUtf8(look.code).size();
      ++c;
      continue;
    }
    int end = c;
    // cells is indexed from 0, so cells[end] is column end + 1, the one after the blanks gathered
    // so far.
    while (end < last && cells[end].isPlainBlank() &&
           cells[end].pen.background == look.pen.background) {
      ++end;
    }
    const Pen pen = penForBlanks(t.pen, look.pen.background);
    bytes += static_cast<std::size_t>(changePen(t.pen, pen));
    t.pen = pen;
    const int n = end - c + 1;
    const bool erasable = erasedLook(pen, t.backColorErase).pen.background == pen.background;
    const bool trailing = end == last;
    // ECH leaves the cursor in place, so blanks inside a run also pay for the move past them. Five
    // trailing blanks cost 4 bytes and are erased; four would tie and are written as spaces.
    const int erase =
        eraseBytes(n) + (trailing ? 0 : moveCursor(CursorState::at(row, c), row, end + 1));
    if (erasable && erase < n) {
      bytes += static_cast<std::size_t>(erase);
      if (trailing) {
        t.cursor = CursorState::at(row, c);
        return bytes;
      }
    } else {
      bytes += static_cast<std::size_t>(n);
    }
    c = end + 1;
  }
  // After the last column a terminal may hold the wrap back, so the position counts as unknown.
  t.cursor =
      last < TextScreen::kMaxColumns ? CursorState::at(row, last + 1) : CursorState::unknown();
  return bytes;
}

}  // namespace

std::vector<std::size_t> floorBytes(const std::vector<IntroFrame>& frames, ColorDepth depth,
                                    bool backColorErase) {
  std::array<Pen, 256> pens;
  for (int a = 0; a < 256; ++a) pens[a] = penFor(static_cast<std::uint8_t>(a), depth);
  Grid shown;
  for (Row& row : shown) row.fill(erasedLook(Pen{}, backColorErase));
  Terminal terminal;
  terminal.backColorErase = backColorErase;
  std::vector<std::size_t> result;
  for (const IntroFrame& frame : frames) {
    Grid next;
    for (int r = 1; r <= TextScreen::kRows; ++r) {
      for (int c = 1; c <= TextScreen::kMaxColumns; ++c) {
        const ScreenCell cell = visibleCell(frame.screen, r, c);
        next[r - 1][c - 1] = lookOf(cell.character, pens[cell.attribute]);
      }
    }
    std::size_t bytes = 0;
    for (int r = 1; r <= TextScreen::kRows; ++r) {
      int c = 1;
      while (c <= TextScreen::kMaxColumns) {
        if (next[r - 1][c - 1] == shown[r - 1][c - 1]) {
          ++c;
          continue;
        }
        int last = c;
        while (last < TextScreen::kMaxColumns && next[r - 1][last] != shown[r - 1][last]) ++last;
        bytes += runBytes(terminal, next[r - 1], r, c, last);
        c = last + 1;
      }
    }
    result.push_back(bytes);
    shown = next;
  }
  return result;
}

}  // namespace intro::bench
