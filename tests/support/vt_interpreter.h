#pragma once
// A terminal for the renderer's tests, written apart from the renderer: it applies the
// bytes of a frame to a grid of cells the way a VT-style terminal with autowrap off
// does, and refuses anything it does not know, so every byte the renderer sends has to
// mean what the renderer thinks. tests/e2e/vt.py is its twin for the end-to-end tests.

#include <string>
#include <string_view>
#include <vector>

namespace intro::testing {

struct VtPen {
  std::string foreground = "default";  // "ansi 3", "256 130", "rgb 170 85 0"
  std::string background = "default";
  bool bold = false, underline = false, blink = false, reverse = false, invisible = false;
  friend bool operator==(const VtPen&, const VtPen&) = default;
};

struct VtCell {
  char32_t character = U' ';
  VtPen pen;
  friend bool operator==(const VtCell&, const VtCell&) = default;
};

// What a cell shows: a blank, or a concealed glyph, without underline or reverse shows
// only its background.
VtCell visibleLook(VtCell cell);

std::string describe(const VtCell& cell);

class VtInterpreter {
 public:
  VtInterpreter(int rows, int columns, bool backColorErase);

  // Applies `bytes`; the empty string, or what went wrong first.
  std::string feed(std::string_view bytes);

  const VtCell& cell(int row, int column) const { return cells_[index(row, column)]; }
  const VtPen& pen() const { return pen_; }
  int syncDepth() const { return syncDepth_; }
  int bells() const { return bells_; }

 private:
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>((row - 1) * columns_ + (column - 1));
  }
  std::string control(std::string_view parameters, char final, bool isPrivate);
  std::string selectGraphicRendition(const std::vector<int>& args);
  std::string put(char32_t character);
  VtCell erased() const;

  int rows_, columns_;
  bool backColorErase_;
  std::vector<VtCell> cells_;
  VtPen pen_;
  int row_ = 1, column_ = 1;
  int syncDepth_ = 0;
  int bells_ = 0;
};

}  // namespace intro::testing
