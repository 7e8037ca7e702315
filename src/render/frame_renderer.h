#pragma once
// Turns the model's screen into terminal bytes: a pure function of the new screen and
// the frame the terminal shows now. Only cells that look different are written (a blank
// whose background stays is left alone, whatever its foreground), in as few bytes as the
// renderer finds: the shortest cursor moves, SGR changes of only what differs, erased
// runs of blanks where the terminal erases in the current background, and a first frame
// that starts from a screen cleared in its most common background.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/cursor_moves.h"
#include "render/glyph_set.h"
#include "render/palette.h"
#include "render/pen.h"
#include "render/terminal_controls.h"
#include "runtime/text_screen.h"

namespace intro {

struct TerminalCaps {
  ColorDepth depth = ColorDepth::truecolor;
  int rows = 25;  // the terminal's size: cells beyond it are clipped, never wrapped
  int columns = 80;
  bool synchronizedUpdate = true;  // wrap each frame in DEC mode 2026
  // Erasing (ECH, ED) fills with the current background colour (bce); without it the
  // renderer erases only where the default background is wanted.
  bool backColorErase = true;
  // Only these sequences are sent; a DEC terminal gets no ECH (VT100), no CHA or VPA and
  // no synchronized update, whatever the fields above say.
  TerminalControls controls = TerminalControls::xterm;
  // The character set of the user's locale, and the terminal's line-drawing set for the
  // glyphs it lacks (render/glyph_set.h).
  CharacterSet characterSet = CharacterSet::utf8;
  LineDrawing lineDrawing = decSpecialGraphics();
};

class FrameRenderer {
 public:
  explicit FrameRenderer(const TerminalCaps& caps);

  // The bytes that bring the terminal from the last rendered frame to `screen`; empty
  // when nothing changed.
  std::string render(const TextScreen& screen);

  // Forget what the terminal shows, so that the next frame redraws every cell (after a
  // resize, a stop and continue, or before the first frame).
  void invalidate() { valid_ = false; }
  void setCaps(const TerminalCaps& caps);
  const TerminalCaps& caps() const { return caps_; }

  // One horizontal stretch of a row written with one pen (public so that the helpers
  // beside the renderer can build and join them).
  struct Piece {
    int row = 0;
    int first = 0;  // columns, both inclusive
    int last = 0;
    bool blanksOnly = false;  // then any pen with the background will do
    Pen pen;                  // for blanksOnly only its background counts
  };

 private:
  using Grid = std::array<std::array<CellLook, TextScreen::kMaxColumns>, TextScreen::kRows>;
  struct Output;

  void clearScreen(std::string& out, const Grid& target, int rows, int columns);
  void collectRow(const Grid& target, int row, int columns, std::vector<Piece>& pieces) const;
  bool absorbGap(const Grid& target, int row, int columns, Piece& piece) const;
  void writePiece(Output& out, const Grid& target, const Piece& piece) const;
  void writeGlyph(Output& out, std::uint8_t code) const;
  int glyphLength(std::uint8_t code) const { return static_cast<int>(glyphs_[code].bytes.size()); }
  Output writeInOrder(const Grid& target, const std::vector<Piece>& pieces) const;
  Output writeGreedy(const Grid& target, const std::vector<Piece>& pieces) const;

  TerminalCaps caps_;
  std::array<Pen, 256> pens_{};
  std::array<Glyph, 256> glyphs_;
  Grid shown_{};
  std::array<std::array<ScreenCell, TextScreen::kMaxColumns>, TextScreen::kRows> shownCells_{};
  bool valid_ = false;
  int shownColumns_ = 80;
  std::uint64_t bellsSounded_ = 0;
  // The terminal's cursor and pen after the last frame.
  CursorState cursor_;
  std::optional<Pen> pen_;
};

}  // namespace intro
