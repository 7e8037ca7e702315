#include "render/cursor_moves.h"

namespace intro {
namespace {

int digits(int n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// One control sequence with an optional numeric parameter: ESC [ n final. A parameter
// equal to the sequence's default (1) is left out.
struct Sequence {
  int parameter = 0;  // 0: no sequence at all
  char final = 0;

  int length() const {
    if (parameter == 0) return 0;
    return 3 + (parameter == 1 ? 0 : digits(parameter));
  }
  void write(std::string& out) const {
    if (parameter == 0) return;
    out += control::kCsi;
    if (parameter != 1) out += std::to_string(parameter);
    out += final;
  }
};

Sequence shorter(Sequence a, Sequence b) {
  return b.length() < a.length() ? b : a;
}

// Relative or absolute along one axis; nothing when already there.
Sequence horizontal(int from, int to, TerminalControls controls) {
  if (from == to) return {};
  const Sequence relative = to > from ? Sequence{to - from, control::kCursorForward}
                                      : Sequence{from - to, control::kCursorBack};
  if (!controls.absoluteMoves) return relative;
  return shorter(relative, Sequence{to, control::kColumnAbsolute});
}

Sequence vertical(int from, int to, TerminalControls controls) {
  if (from == to) return {};
  const Sequence relative = to > from ? Sequence{to - from, control::kCursorDown}
                                      : Sequence{from - to, control::kCursorUp};
  if (!controls.absoluteMoves) return relative;
  return shorter(relative, Sequence{to, control::kRowAbsolute});
}

int cupLength(int row, int column) {
  return 3 + (row == 1 ? 0 : digits(row)) + (column == 1 ? 0 : 1 + digits(column));
}

void writeCup(std::string& out, int row, int column) {
  out += control::kCsi;
  if (row != 1) out += std::to_string(row);
  if (column != 1) {
    out += control::kParameterSeparator;
    out += std::to_string(column);
  }
  out += control::kCursorPosition;
}

}  // namespace

int moveCursor(CursorState from, int row, int column, std::string* out, TerminalControls controls) {
  if (from.known && from.row == row && from.column == column) return 0;
  const int cup = cupLength(row, column);
  if (from.known) {
    const Sequence v = vertical(from.row, row, controls);
    const Sequence h = horizontal(from.column, column, controls);
    const int relative = v.length() + h.length();
    // A tie goes to CUP: an absolute move cannot inherit an error.
    if (relative < cup) {
      if (out) {
        v.write(*out);
        h.write(*out);
      }
      return relative;
    }
  }
  if (out) writeCup(*out, row, column);
  return cup;
}

}  // namespace intro
