#pragma once
// The shortest way to move the terminal's cursor, without line feeds or carriage returns
// (the terminal's output processing may rewrite those): absolute CUP, or, from a known
// position, relative CUF/CUB/CUU/CUD and absolute CHA/VPA along one axis, and the
// cheapest pair of one vertical and one horizontal move.

#include <string>

#include "render/terminal_controls.h"

namespace intro {

// Where the terminal's cursor is; `known` is false before the first move of a frame
// that follows an unknown state, and after a write into the terminal's last column,
// where terminals disagree.
struct CursorState {
  int row = 0;
  int column = 0;
  bool known = false;
  static CursorState at(int row, int column) { return {row, column, true}; }
  static CursorState unknown() { return {}; }
};

// Bytes of the shortest move from `from` to (`row`, `column`), both counted from 1; 0
// when the cursor is already there. Appends the sequence to `out` when given. CHA and
// VPA only where `controls` has them.
int moveCursor(CursorState from, int row, int column, std::string* out = nullptr,
               TerminalControls controls = TerminalControls::xterm);

}  // namespace intro
