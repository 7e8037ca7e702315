#pragma once
// The terminal's graphic rendition (SGR state) as a value, what a text attribute selects on
// each colour depth, and the shortest SGR sequence from one rendition to another.

#include <cstdint>
#include <optional>
#include <string>

#include "render/palette.h"
#include "render/terminal_controls.h"

namespace intro {

// A terminal colour, self-describing so that it knows its own SGR parameters:
// kDefaultColor, an ANSI colour 0-15 (8-15 the bright ones), 0x100 | an xterm 256-colour
// index, or 0x1000000 | 0xRRGGBB.
using TermColor = std::int32_t;
inline constexpr TermColor kDefaultColor = -1;
inline constexpr TermColor kIndexedColor = 0x100;
inline constexpr TermColor kRgbColor = 0x1000000;

struct Pen {
  TermColor foreground = kDefaultColor;
  TermColor background = kDefaultColor;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool invisible = false;

  // On a space only the background shows, unless underline or reverse paint the cell.
  bool blankShowsOnlyBackground() const { return !underline && !reverse; }
  friend bool operator==(const Pen&, const Pen&) = default;
};

// The terminal's defaults but for the background.
inline Pen backgroundPen(TermColor background) {
  Pen pen;
  pen.background = background;
  return pen;
}

// The rendition that `sgrParameters(attribute, depth)` selects after a reset.
Pen penFor(std::uint8_t attribute, ColorDepth depth);

// Bytes of the shortest SGR sequence ("\x1b[...m") that takes the terminal from `from`
// (std::nullopt: unknown) to exactly `to`: a reset followed by what `to` needs, or only the
// parts that differ. 0 when nothing changes. Appends the sequence to `out` when given.
// Where `controls` cannot switch one rendition off (the VT100), a change that drops one
// starts with the reset.
int changePen(const std::optional<Pen>& from, const Pen& to, std::string* out = nullptr,
              TerminalControls controls = TerminalControls::xterm);

// The pen to write spaces of `background` with, starting from `from`: whatever `from`
// shows on a space is kept when it already fits, otherwise only the background (and an
// underline or reverse that would show) changes, or the pen is reset, whichever is shorter.
Pen penForBlanks(const std::optional<Pen>& from, TermColor background,
                 TerminalControls controls = TerminalControls::xterm);

// What one cell shows: a code page 437 glyph drawn with a pen. Cells that look alike
// compare equal: every blank glyph is 0x20, and a blank that shows only its background
// (also a concealed glyph) keeps only the background of its pen.
struct CellLook {
  std::uint8_t code = 0x20;
  Pen pen;

  // A blank that any pen with this background (and no underline or reverse) can write,
  // or that an erase in this background leaves.
  bool isPlainBlank() const { return code == 0x20 && pen == backgroundPen(pen.background); }
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

CellLook lookOf(std::uint8_t code, const Pen& pen);

// What an erase (ECH, ED) leaves in a cell while the terminal draws with `pen`: a blank
// in the pen's background on a terminal with back-colour erase, else in the default one.
CellLook erasedLook(const Pen& pen, bool backColorErase);

}  // namespace intro
