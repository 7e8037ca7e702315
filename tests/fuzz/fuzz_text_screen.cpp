// Any sequence of text-screen operations with any arguments.
//
// Input: byte 0 picks the display kind (bits 0-2, modulo 7), a 40-column start (bit 3)
// and the colour switch of the start mode (bit 4). Then one operation after another:
// a byte picks it (modulo 7), the following bytes are its arguments. An argument byte
// below 0xF0 stands for a small number (-5 to 84), from 0xF0 up the next two bytes are
// any 16-bit number, so that both the edges and the far values come up.
//
// Checked after every operation: a refused one raises 5 and changes nothing; nothing
// else is ever thrown; the cursor is on the screen or in pendingWrap on row 24; the
// column count, pages and mode stay ones the display can have; what an accepted
// setColors, locate, readChar or short glyph-only printText did is what it says.

#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "runtime/fatal_report.h"
#include "runtime/text_screen.h"

namespace intro {
namespace {

int argument(fuzz::ByteReader& in) {
  const std::uint8_t b = in.byte();
  return b < 0xF0 ? (b % 90) - 5 : in.int16();
}

Omittable maybeArgument(fuzz::ByteReader& in, bool present) {
  return present ? Omittable(argument(in)) : std::nullopt;
}

bool isControlCode(std::uint8_t code) {
  return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}

void checkState(const TextScreen& s) {
  fuzz::checkCursorValid(s);
  FUZZ_CHECK(s.columns() == 40 || s.columns() == 80, "40 or 80 columns");
  FUZZ_CHECK(acceptsMode(s.kind(), s.mode().number), "a mode the display offers");
  FUZZ_CHECK(!isMonochrome(s.kind()) || !s.mode().colourSwitch, "no colour switch on monochrome");
  const int maxPage = s.mode().isText() ? 3 : 0;
  FUZZ_CHECK(s.activePage() >= 0 && s.activePage() <= maxPage, "the active page exists");
  FUZZ_CHECK(s.visualPage() >= 0 && s.visualPage() <= maxPage, "the visual page exists");
}

// A glyph-only text that fits the rest of a row above the scrolling edge lands as it is.
void checkPlainText(const TextScreen& s, const TextScreen& before, const std::string& text) {
  const auto n = static_cast<int>(text.size());
  const Position at = before.cursor();
  if (before.pendingWrap() || n == 0 || at.row > 23 || at.column + n - 1 > s.columns()) return;
  for (char ch : text) {
    if (isControlCode(static_cast<std::uint8_t>(ch))) return;
  }
  for (int i = 0; i < n; ++i) {
    FUZZ_CHECK(s.readChar(at.row, at.column + i) == static_cast<std::uint8_t>(text[i]),
               "each byte in its cell");
  }
  const bool wrapped = at.column + n - 1 == s.columns();
  const Position after = wrapped ? Position{at.row + 1, 1} : Position{at.row, at.column + n};
  FUZZ_CHECK(s.cursor() == after, "the cursor right after the text");
}

std::string textArgument(fuzz::ByteReader& in) {
  const std::uint8_t length = in.byte();
  // Mostly short texts; now and then one of several rows.
  return in.text(length < 200 ? length : std::size_t{length - 200u} * 40);
}

// Runs one operation and checks what it did; a refused one throws.
void apply(TextScreen& s, std::uint8_t op, fuzz::ByteReader& in, const TextScreen& before) {
  switch (op % 7) {
    case 0: {
      const std::uint8_t present = in.byte();
      const Omittable mode = maybeArgument(in, present & 1);
      const Omittable colourSwitch = maybeArgument(in, present & 2);
      const Omittable activePage = maybeArgument(in, present & 4);
      const Omittable visualPage = maybeArgument(in, present & 8);
      s.setScreenMode(mode, colourSwitch, activePage, visualPage);
      return;
    }
    case 1: {
      const int fg = argument(in), bg = argument(in);
      s.setColors(fg, bg);
      FUZZ_CHECK(s.currentAttribute() == foldColors(fg, bg), "setColors sets the folded attribute");
      return;
    }
    case 2: {
      const std::uint8_t present = in.byte();
      const Omittable row = maybeArgument(in, present & 1);
      const Omittable column = maybeArgument(in, present & 2);
      s.locate(row, column);
      FUZZ_CHECK(!s.pendingWrap(), "locate ends a pendingWrap");
      if (row && column) FUZZ_CHECK((s.cursor() == Position{*row, *column}), "locate moves there");
      return;
    }
    case 3: {
      const std::string text = textArgument(in);
      s.printText(text);
      std::uint64_t bells = 0;
      for (char ch : text) bells += ch == '\a';
      FUZZ_CHECK(s.bellCount() == before.bellCount() + bells, "one beep per bell code");
      checkPlainText(s, before, text);
      return;
    }
    case 4:
      s.endLine();
      FUZZ_CHECK(!s.pendingWrap() && s.cursor().column == 1, "endLine ends in column 1");
      return;
    case 5: {
      const int row = argument(in), column = argument(in);
      const std::uint8_t code = s.readChar(row, column);
      FUZZ_CHECK(code == before.readChar(row, column), "readChar reads the active page");
      FUZZ_CHECK(s == before, "readChar changes nothing");
      return;
    }
    default: {
      const RunError error{in.int16(), static_cast<CodePosition>(in.int16())};
      writeFatalErrorReport(s, error);
      FUZZ_CHECK(s.currentAttribute() == 0x07, "the report is light grey on black");
      return;
    }
  }
}

}  // namespace
}  // namespace intro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace intro;
  fuzz::ByteReader in(data, size);
  const std::uint8_t setup = in.byte();
  StartUpDisplay start = defaultStartUp(static_cast<DisplayKind>((setup & 7) % 7));
  start.columns = (setup & 8) ? 40 : 80;
  start.mode.colourSwitch = (setup & 16) != 0;
  TextScreen screen(start);
  checkState(screen);
  while (!in.empty()) {
    const TextScreen before = screen;
    const std::uint8_t op = in.byte();
    try {
      apply(screen, op, in, before);
    } catch (const ServiceFailure& failure) {
      FUZZ_CHECK(failure.number == err::kIllegalFunctionCall, "a refused argument is error 5");
      FUZZ_CHECK(screen == before, "a refused operation changes nothing");
    }
    checkState(screen);
  }
  return 0;
}
