/*
 * Parses a window descriptor, builds the three kinds of frame line and paints them from top to
 * bottom, with the shadow as an option. Each screen operation runs as its own step, so an error
 * carries the position of the operation that caused it. The painter leans on the text cursor:
 * shadow cells are printed where the previous print left it, so the order of the calls matters as
 * much as their arguments.
 */
#include "steps/window.h"

#include "runtime/numeric.h"
#include "runtime/run_error.h"
#include "steps/number_value.h"

namespace intro {
namespace {

constexpr std::size_t kMaxTextBytes = 32767;
constexpr int kShadowForeground = 8;
constexpr int kShadowBackground = 0;

float field(std::string_view descriptor, std::size_t first) {
  // The check comes first because substr throws when the start lies beyond the end; a missing
  // field therefore reads as 0, and one cut short is clipped by substr.
  return first < descriptor.size() ? numberValue(descriptor.substr(first, 2)) : 0.0f;
}

struct Frame {
  std::string top, middle, bottom;
};

class WindowPainter {
 public:
  WindowPainter(Runtime& rt, const WindowFields& f, const Frame& frame)
      : rt_(rt), s_(rt.screen), f_(f), frame_(frame) {}

  void topLine() {
    colours(pos::kWindowTopColours);
    rt_.step(pos::kWindowTopLocate, [&] { s_.locate(toInt16(f_.y1), toInt16(f_.x1)); });
    rt_.step(pos::kWindowTopPrint, [&] { s_.printText(frame_.top); });
    rt_.step(pos::kWindowTopEnd, [&] { s_.endLine(); });
  }

  // The end row is fixed before the first one is drawn, as a counted loop fixes it.
  void middleRows() {
    float r = 0.0f;
    float last = 0.0f;
    bool more = rt_.step(pos::kWindowRowFor, [&] {
      // Only the rows strictly between the frame lines: y1 = 3 and y2 = 22 give rows 4 to 21, and
      // adjacent frame lines give none.
      r = rt_.numeric.toFloat32(static_cast<double>(f_.y1) + 1.0);
      last = rt_.numeric.toFloat32(static_cast<double>(f_.y2) - 1.0);
      return r <= last;
    });
    while (more) {
      colours(pos::kWindowRowColours);
      rt_.step(pos::kWindowRowLocate, [&] { s_.locate(toInt16(r), toInt16(f_.x1)); });
      rt_.step(pos::kWindowRowPrint, [&] { s_.printText(frame_.middle); });
      if (f_.shadow) {
        shadowColours(pos::kWindowRowShadowColours);
        // Needs no locate: the row text has just filled columns x1 to x2, so the cursor stands at
        // x2 + 1, and the first shadow cell moves it on to x2 + 2.
        shadowCell(pos::kWindowRowShadowFirst, r, static_cast<double>(f_.x2) + 1.0);
        shadowCell(pos::kWindowRowShadowSecond, r, static_cast<double>(f_.x2) + 2.0);
        rt_.step(pos::kWindowRowShadowEnd, [&] { s_.endLine(); });
      }
      more = rt_.step(pos::kWindowRowNext, [&] {
        r = rt_.numeric.toFloat32(static_cast<double>(r) + 1.0);
        return r <= last;
      });
    }
  }

  void bottomLine() {
    colours(pos::kWindowBottomColours);
    rt_.step(pos::kWindowBottomLocate, [&] { s_.locate(toInt16(f_.y2), toInt16(f_.x1)); });
    rt_.step(pos::kWindowBottomPrint, [&] { s_.printText(frame_.bottom); });
  }

  void shadowBelow() {
    // Continues on the bottom frame row, which bottomLine leaves without ending the line; called
    // at another moment, the two corner cells would be printed in the wrong place.
    shadowColours(pos::kWindowCornerColours);
    shadowCell(pos::kWindowCornerFirst, f_.y2, static_cast<double>(f_.x2) + 1.0);
    shadowCell(pos::kWindowCornerSecond, f_.y2, static_cast<double>(f_.x2) + 2.0);
    const double row = static_cast<double>(f_.y2) + 1.0;
    rt_.step(pos::kWindowStripLocate,
             [&] { s_.locate(toInt16(row), toInt16(static_cast<double>(f_.x1) + 2.0)); });
    float c = 0.0f;
    float last = 0.0f;
    bool more = rt_.step(pos::kWindowStripFor, [&] {
      // The strip is as wide as the frame but shifted right by two: x1 = 14 and x2 = 68 give
      // columns 16 to 70, 55 cells.
      c = rt_.numeric.toFloat32(static_cast<double>(f_.x1) + 2.0);
      last = rt_.numeric.toFloat32(static_cast<double>(f_.x2) + 2.0);
      return c <= last;
    });
    while (more) {
      shadowCell(pos::kWindowStripCell, row, c);
      more = rt_.step(pos::kWindowStripNext, [&] {
        c = rt_.numeric.toFloat32(static_cast<double>(c) + 1.0);
        return c <= last;
      });
    }
  }

 private:
  void colours(CodePosition p) {
    rt_.step(p, [&] { s_.setColors(toInt16(f_.foreground), toInt16(f_.background)); });
  }
  void shadowColours(CodePosition p) {
    rt_.step(p, [&] { s_.setColors(kShadowForeground, kShadowBackground); });
  }
  // Read back just before it is written, at the cursor, which stands on that very cell:
  // the character stays and only its colours change.
  void shadowCell(CodePosition p, double row, double column) {
    rt_.step(p, [&] {
      const std::uint8_t code = s_.readChar(toInt16(row), toInt16(column));
      s_.printText(std::string(1, static_cast<char>(code)));
    });
  }

  Runtime& rt_;
  TextScreen& s_;
  // Both are references to locals of drawWindow, so the painter must not outlive them.
  const WindowFields& f_;
  const Frame& frame_;
};

}  // namespace

WindowFields readWindowSpec(std::string_view descriptor) {
  WindowFields f;
  f.x1 = field(descriptor, 0);
  f.x2 = field(descriptor, 3);
  f.y1 = field(descriptor, 6);
  f.y2 = field(descriptor, 9);
  f.foreground = field(descriptor, 12);
  f.background = field(descriptor, 15);
  f.shadow = !descriptor.empty() && descriptor.back() == 'S';
  return f;
}

std::string frameLine(double width, std::uint8_t left, std::uint8_t fill, std::uint8_t right) {
  const std::int16_t count = toInt16(width);
  // Checked before the cast to size_t, which would turn a negative count into a huge length.
  if (count < 0) fail(err::kIllegalFunctionCall);
  const auto n = static_cast<std::size_t>(count);
  if (n + 2 > kMaxTextBytes) fail(err::kStringTooLong);
  // Two bytes more than the width leave room for both edges, so front and back are distinct even
  // at width 0.
  std::string line(n + 2, static_cast<char>(fill));
  line.front() = static_cast<char>(left);
  line.back() = static_cast<char>(right);
  return line;
}

void drawWindow(Runtime& rt, std::string_view descriptor) {
  const WindowFields f = rt.step(pos::kWindowFields, [&] { return readWindowSpec(descriptor); });
  const double width = static_cast<double>(f.x2) - static_cast<double>(f.x1) - 1.0;
  Frame frame;
  // All three lines are built before the first is painted, so a width that fails leaves the screen
  // untouched. Columns 14 and 68 give a width of 53 and lines of 55 characters.
  frame.top = rt.step(pos::kWindowTopLine, [&] { return frameLine(width, 201, 205, 187); });
  frame.middle = rt.step(pos::kWindowMiddleLine, [&] { return frameLine(width, 186, 32, 186); });
  frame.bottom = rt.step(pos::kWindowBottomLine, [&] { return frameLine(width, 200, 205, 188); });

  WindowPainter paint(rt, f, frame);
  paint.topLine();
  paint.middleRows();
  paint.bottomLine();
  if (f.shadow) paint.shadowBelow();
}

}  // namespace intro
