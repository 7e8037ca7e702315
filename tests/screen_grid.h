#pragma once
// An expected 80x25 screen written cell by cell from what a test knows should be there,
// and a comparison that names every differing cell.

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "runtime/text_screen.h"

namespace intro::testing {

class Grid {
 public:
  Grid() = default;
  explicit Grid(const TextScreen& screen) {
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) at(r, c) = screen.cell(r, c);
    }
  }
  ScreenCell& at(int row, int column) { return cells_[row - 1][column - 1]; }
  const ScreenCell& at(int row, int column) const { return cells_[row - 1][column - 1]; }
  void put(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    at(row, column) = ScreenCell{character, attribute};
  }
  // Columns first..last (inclusive) of `row` get one character.
  void fill(int row, int first, int last, std::uint8_t character, std::uint8_t attribute) {
    for (int c = first; c <= last; ++c) put(row, c, character, attribute);
  }
  void text(int row, int column, std::string_view t, std::uint8_t attribute) {
    for (char ch : t) put(row, column++, static_cast<std::uint8_t>(ch), attribute);
  }
  void recolour(int row, int column, std::uint8_t attribute) {
    at(row, column).attribute = attribute;
  }

 private:
  std::array<std::array<ScreenCell, 80>, 25> cells_{};
};

// Empty when equal; otherwise up to 20 lines "row,col: got 'x' 0xAA want 'y' 0xBB".
inline std::string differences(const TextScreen& screen, const Grid& want) {
  std::ostringstream out;
  int shown = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const ScreenCell got = screen.cell(r, c);
      const ScreenCell& w = want.at(r, c);
      if (got == w || ++shown > 20) continue;
      out << r << ',' << c << ": got " << int{got.character} << " 0x" << std::hex
          << int{got.attribute} << " want " << std::dec << int{w.character} << " 0x" << std::hex
          << int{w.attribute} << std::dec << '\n';
    }
  }
  return out.str();
}

}  // namespace intro::testing
