/*
 * Replays terminal output on a grid of cells, so that a test can look at what a terminal would
 * show. Bytes enter through feed, which sends printable characters to put and escape sequences to
 * control; both work on one shared cursor, pen and cell array. Errors come back as text, with an
 * empty string for success, and the first one stops the feed with everything before it already
 * applied. No partial sequence is kept between calls, so each feed must end on a whole escape
 * sequence and a whole UTF-8 character.
 */
#include "support/vt_interpreter.h"

#include <algorithm>
#include <cctype>

namespace intro::testing {

// Reduces cells that look alike to one form. A blank without underline or reverse shows only its
// background, so its foreground, bold and blink are dropped; an invisible glyph becomes a space in
// the same way.
VtCell visibleLook(VtCell cell) {
  if ((cell.character == U' ' || cell.pen.invisible) && !cell.pen.underline && !cell.pen.reverse) {
    VtPen plain;
    plain.background = cell.pen.background;
    return VtCell{U' ', plain};
  }
  return cell;
}

std::string describe(const VtCell& cell) {
  const VtPen& p = cell.pen;
  std::string out = "U+" + std::to_string(static_cast<unsigned>(cell.character)) + " fg " +
                    p.foreground + " bg " + p.background;
  if (p.bold) out += " bold";
  if (p.underline) out += " underline";
  if (p.blink) out += " blink";
  if (p.reverse) out += " reverse";
  if (p.invisible) out += " invisible";
  return out;
}

VtInterpreter::VtInterpreter(int rows, int columns, bool backColorErase)
    : rows_(rows),
      columns_(columns),
      backColorErase_(backColorErase),
      cells_(static_cast<std::size_t>(rows * columns)) {}

VtCell VtInterpreter::erased() const {
  VtCell blank;
  // With back colour erase, a cleared cell takes the pen's current background but none of its
  // other attributes; otherwise it is wholly default.
  if (backColorErase_) blank.pen.background = pen_.background;
  return blank;
}

std::string VtInterpreter::put(char32_t character) {
  // Rows and columns count from 1, as in the control sequences.
  if (row_ < 1 || row_ > rows_ || column_ < 1 || column_ > columns_) {
    return "write outside the terminal";
  }
  cells_[index(row_, column_)] = VtCell{character, pen_};
  if (column_ < columns_) ++column_;  // autowrap off: the last column keeps the cursor
  return {};
}

std::string VtInterpreter::selectGraphicRendition(const std::vector<int>& args) {
  // A bare "m" carries no parameters and means reset, the same as 0.
  const std::vector<int> list = args.empty() ? std::vector<int>{0} : args;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const int a = list[i];
    // Reads the rest of an extended colour and moves i past it: 38;5;196 stores "256 196" and
    // skips two entries, so 5 and 196 are not taken for attributes of their own.
    const auto colour = [&](std::string& target) -> bool {
      if (i + 2 < list.size() && list[i + 1] == 5) {
        target = "256 " + std::to_string(list[i + 2]);
        i += 2;
        return true;
      }
      if (i + 4 < list.size() && list[i + 1] == 2) {
        target = "rgb " + std::to_string(list[i + 2]) + ' ' + std::to_string(list[i + 3]) + ' ' +
                 std::to_string(list[i + 4]);
        i += 4;
        return true;
      }
      return false;
    };
    if (a == 0) {
      pen_ = VtPen{};
    } else if (a == 1 || a == 22) {
      pen_.bold = a == 1;
    } else if (a == 4 || a == 24) {
      pen_.underline = a == 4;
    } else if (a == 5 || a == 25) {
      pen_.blink = a == 5;
    } else if (a == 7 || a == 27) {
      pen_.reverse = a == 7;
    } else if (a == 8 || a == 28) {
      pen_.invisible = a == 8;
    } else if ((a >= 30 && a <= 37) || (a >= 90 && a <= 97)) {
      // Bright colours follow the eight normal ones: 33 gives "ansi 3" and 93 gives "ansi 11".
      pen_.foreground = "ansi " + std::to_string(a < 90 ? a - 30 : a - 90 + 8);
    } else if ((a >= 40 && a <= 47) || (a >= 100 && a <= 107)) {
      pen_.background = "ansi " + std::to_string(a < 100 ? a - 40 : a - 100 + 8);
    } else if (a == 39) {
      pen_.foreground = "default";
    } else if (a == 49) {
      // The condition itself stores the colour for 38 and 48; the branch is entered only when that
      // fails or the parameter is unknown.
      pen_.background = "default";
    } else if (a == 38 ? !colour(pen_.foreground) : a == 48 ? !colour(pen_.background) : true) {
      return "unknown SGR parameter " + std::to_string(a);
    }
  }
  return {};
}

std::string VtInterpreter::control(std::string_view parameters, char final, bool isPrivate) {
  std::vector<int> args;
  if (!parameters.empty()) {
    int value = 0;
    for (char ch : parameters) {
      if (ch == ';') {
        args.push_back(value);
        value = 0;
      } else {
        value = value * 10 + (ch - '0');
      }
    }
    // The last value has no semicolon after it; "5;" therefore gives 5 and 0.
    args.push_back(value);
  }
  // A missing or zero first parameter counts as 1, so the moves below need no lower bound for it.
  const int n = args.empty() || args[0] == 0 ? 1 : args[0];
  if (isPrivate) {
    if (args != std::vector<int>{2026} || (final != 'h' && final != 'l')) {
      return "unexpected private mode";
    }
    syncDepth_ += final == 'h' ? 1 : -1;
    return {};
  }
  switch (final) {
    case 'H':
      row_ = std::min(rows_, n);
      column_ = std::min(columns_, args.size() > 1 && args[1] != 0 ? args[1] : 1);
      return {};
    case 'A':
      row_ = std::max(1, row_ - n);
      return {};
    case 'B':
      row_ = std::min(rows_, row_ + n);
      return {};
    case 'C':
      column_ = std::min(columns_, column_ + n);
      return {};
    case 'D':
      column_ = std::max(1, column_ - n);
      return {};
    case 'G':
      column_ = std::min(columns_, n);
      return {};
    case 'd':
      row_ = std::min(rows_, n);
      return {};
    case 'X':
      // Erases from the cursor without moving it, stopping at the right edge: 5 cells from column
      // 78 of 80 clear 78 to 80.
      for (int c = column_; c <= std::min(columns_, column_ + n - 1); ++c) {
        cells_[index(row_, c)] = erased();
      }
      return {};
    case 'J':
      if (args != std::vector<int>{2}) return "only ED 2 is expected";
      std::fill(cells_.begin(), cells_.end(), erased());
      return {};
    case 'm':
      return selectGraphicRendition(args);
    default:
      return std::string("unexpected control sequence ending in ") + final;
  }
}

std::string VtInterpreter::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return "escape without [";
      std::size_t j = i + 2;
      const bool isPrivate = j < bytes.size() && bytes[j] == '?';
      // The question mark is dropped here because control reads its parameters as digits and
      // semicolons only.
      if (isPrivate) ++j;
      const std::size_t start = j;
      while (j < bytes.size() &&
             (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';'))
        ++j;
      if (j >= bytes.size()) return "control sequence cut short";
      if (std::string e = control(bytes.substr(start, j - start), bytes[j], isPrivate);
          !e.empty()) {
        return e;
      }
      i = j + 1;
    } else if (b == 0x07) {
      ++bells_;
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      return "raw control byte " + std::to_string(b);
    } else {
      // The lead byte gives the length: E2 94 80 takes three bytes and decodes to U+2500.
      const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      if (i + n > bytes.size()) return "UTF-8 sequence cut short";
      char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
      for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      if (std::string e = put(cp); !e.empty()) return e;
      i += n;
    }
  }
  return {};
}

}  // namespace intro::testing
