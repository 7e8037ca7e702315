#pragma once
// An expected 80x25 screen written cell by cell from what a test knows should be there,
// or drawn as a picture, and a comparison that names every differing cell.

#include <array>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render/cp437.h"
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

  // One letter per attribute, for drawing a screen's colours.
  using Legend = std::vector<std::pair<char, std::uint8_t>>;

  // A screen drawn as 25 rows of 80 code page 437 glyphs in UTF-8 (a space is 0x20) and
  // 25 rows of 80 legend letters. Throws std::invalid_argument on a row of another length,
  // a glyph outside the code page or a letter the legend lacks.
  static Grid picture(const std::array<std::string_view, 25>& glyphs,
                      const std::array<std::string_view, 25>& colours, const Legend& legend) {
    Grid g;
    for (int r = 1; r <= 25; ++r) {
      std::string_view glyphRow = glyphs[r - 1];
      const std::string_view colourRow = colours[r - 1];
      if (colourRow.size() != 80) throw std::invalid_argument("colour row " + std::to_string(r));
      for (int c = 1; c <= 80; ++c) {
        g.put(r, c, takeGlyph(glyphRow, r), attributeOf(colourRow[c - 1], legend));
      }
      if (!glyphRow.empty()) throw std::invalid_argument("glyph row " + std::to_string(r));
    }
    return g;
  }

  // The screen in the form `picture` reads, glyph rows then colour rows, each row on its
  // own line; '?' marks an attribute the legend lacks. For a failure message, and to
  // draw a new picture from.
  static std::string drawn(const TextScreen& screen, const Legend& legend) {
    std::string glyphs, colours;
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const ScreenCell cell = screen.cell(r, c);
        glyphs += cp437ToUtf8(cell.character);
        char letter = '?';
        for (const auto& [l, attribute] : legend) {
          if (attribute == cell.attribute) letter = l;
        }
        colours += letter;
      }
      glyphs += '\n';
      colours += '\n';
    }
    return glyphs + colours;
  }

 private:
  // The code of the glyph `row` starts with, which it then drops.
  static std::uint8_t takeGlyph(std::string_view& row, int r) {
    for (int code = 0x20; code < 0x20 + 256; ++code) {
      const auto c = static_cast<std::uint8_t>(code);  // 0x20 first: a space is a space
      const std::string_view glyph = cp437ToUtf8(c);
      if (row.starts_with(glyph)) {
        row.remove_prefix(glyph.size());
        return c;
      }
    }
    throw std::invalid_argument("glyph row " + std::to_string(r));
  }
  static std::uint8_t attributeOf(char letter, const Legend& legend) {
    for (const auto& [l, attribute] : legend) {
      if (l == letter) return attribute;
    }
    throw std::invalid_argument(std::string("no attribute for ") + letter);
  }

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
