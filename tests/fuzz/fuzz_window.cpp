// drawWindow on any window descriptor, over a screen full of characters.
//
// Input: byte 0 seeds the characters the screen holds before the window is drawn,
// byte 1 their attribute; the rest is the WindowSpec text.
//
// Checked: a bad descriptor fails only with 5 or 6, in one of the window's own steps;
// the cursor is valid afterwards whatever happened. A window that lies wholly inside
// rows 1 to 23 and columns 1 to 80 with whole-number fields is drawn exactly: frame,
// interior, the shadow keeping every character, and not one other cell touched.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "runtime/numeric.h"
#include "steps/window.h"
#include "support/fakes.h"

namespace intro {
namespace {

using Cells = std::array<std::array<ScreenCell, 80>, 25>;

constexpr std::uint8_t kShadowAttribute = 0x08;

bool isControlCode(std::uint8_t code) {
  return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}

void fillScreen(TextScreen& s, std::uint8_t seed, std::uint8_t attribute) {
  s.setColors(attribute & 0x1F, (attribute >> 5) & 0x07);
  for (int r = 1; r <= 25; ++r) {
    std::string row;
    for (int c = 1; c <= 80; ++c) {
      auto code = static_cast<std::uint8_t>(seed + r * 7 + c);
      if (isControlCode(code)) code |= 0x40;
      row += static_cast<char>(code);
    }
    s.locate(r, 1);
    s.printText(row);
  }
  s.locate(1, 1);
}

Cells cellsOf(const TextScreen& s) {
  Cells out;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) out[r - 1][c - 1] = s.cell(r, c);
  }
  return out;
}

struct Box {
  int x1, x2, y1, y2;
  std::uint8_t attribute;
  bool shadow;
};

std::optional<int> whole(float v) {
  if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 1000) return std::nullopt;
  return static_cast<int>(v);
}

// The window, when it is one whose drawing neither wraps nor scrolls.
std::optional<Box> insideBox(const WindowFields& f) {
  const auto x1 = whole(f.x1), x2 = whole(f.x2), y1 = whole(f.y1), y2 = whole(f.y2);
  const auto fg = whole(f.foreground), bg = whole(f.background);
  if (!x1 || !x2 || !y1 || !y2 || !fg || !bg) return std::nullopt;
  if (*x1 < 1 || *x1 >= *x2 || *x2 + 2 > 80 || *y1 < 1 || *y1 > *y2 || *y2 > 22)
    return std::nullopt;
  if (*fg < 0 || *fg > 31 || *bg < 0 || *bg > 15) return std::nullopt;
  return Box{*x1, *x2, *y1, *y2, foldColors(*fg, *bg), f.shadow};
}

Cells expectedCells(Cells cells, const Box& b) {
  const auto put = [&](int r, int c, std::uint8_t ch) { cells[r - 1][c - 1] = {ch, b.attribute}; };
  const auto line = [&](int r, std::uint8_t left, std::uint8_t fill, std::uint8_t right) {
    put(r, b.x1, left);
    for (int c = b.x1 + 1; c < b.x2; ++c) put(r, c, fill);
    put(r, b.x2, right);
  };
  const auto darken = [&](int r, int c) { cells[r - 1][c - 1].attribute = kShadowAttribute; };
  line(b.y1, 201, 205, 187);
  for (int r = b.y1 + 1; r <= b.y2 - 1; ++r) line(r, 186, 32, 186);
  line(b.y2, 200, 205, 188);
  if (!b.shadow) return cells;
  // The right strip: beside every middle row and the bottom line.
  for (int r = b.y1 + 1; r <= b.y2; ++r) darken(r, b.x2 + 1), darken(r, b.x2 + 2);
  darken(b.y2, b.x2 + 1), darken(b.y2, b.x2 + 2);
  for (int c = b.x1 + 2; c <= b.x2 + 2; ++c) darken(b.y2 + 1, c);
  return cells;
}

Position expectedCursor(const Box& b) {
  if (!b.shadow) return {b.y2, b.x2 + 1};
  return b.x2 + 3 <= 80 ? Position{b.y2 + 1, b.x2 + 3} : Position{b.y2 + 2, 1};
}

}  // namespace
}  // namespace intro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace intro;
  fuzz::ByteReader in(data, size);
  const std::uint8_t seed = in.byte();
  const std::uint8_t attribute = in.byte();
  const std::string descriptor = in.rest();

  testing::TestWorld world;
  Runtime& rt = world.rt;
  rt.screen.setScreenMode(0, 0, 0);
  fillScreen(rt.screen, seed, attribute);
  const Cells before = cellsOf(rt.screen);

  const std::optional<RunError> error = testing::fatalError([&] { drawWindow(rt, descriptor); });
  fuzz::checkCursorValid(rt.screen);
  FUZZ_CHECK(world.display.frames.empty(), "drawing a window shows no frame by itself");
  if (error) {
    FUZZ_CHECK(error->number == err::kIllegalFunctionCall || error->number == err::kOverflow,
               "a bad descriptor fails with 5 or 6");
    FUZZ_CHECK(error->position >= pos::kWindowFields && error->position <= pos::kWindowStripNext,
               "the failure is in one of the window's steps");
    return 0;
  }
  const WindowFields f = readWindowSpec(descriptor);
  const std::uint8_t finalAttribute =
      f.shadow ? kShadowAttribute
               : foldColors(static_cast<int>(roundHalfEven(f.foreground)),
                            static_cast<int>(roundHalfEven(f.background)));
  FUZZ_CHECK(rt.screen.currentAttribute() == finalAttribute, "the colours the window leaves");
  if (const auto box = insideBox(f)) {
    FUZZ_CHECK(cellsOf(rt.screen) == expectedCells(before, *box),
               "the window's cells, nothing else");
    FUZZ_CHECK(!rt.screen.pendingWrap() && rt.screen.cursor() == expectedCursor(*box),
               "the cursor after the window");
  }
  return 0;
}
