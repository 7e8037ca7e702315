#pragma once
// Turns the model's screen into terminal bytes: a pure function of the new screen and
// the frame the terminal shows now. Only cells that changed are written; colours and
// cursor moves are sent only when they change.

#include <array>
#include <cstdint>
#include <string>

#include "platform/palette.h"
#include "runtime/text_screen.h"

namespace intro {

struct TerminalCaps {
  ColorDepth depth = ColorDepth::truecolor;
  int rows = 25;     // the terminal's size: cells beyond it are clipped, never wrapped
  int columns = 80;
  bool synchronizedUpdate = true;  // wrap each frame in DEC mode 2026
};

class FrameRenderer {
 public:
  explicit FrameRenderer(TerminalCaps caps) : caps_(caps) {}

  // The bytes that bring the terminal from the last rendered frame to `screen`; empty
  // when nothing changed.
  std::string render(const TextScreen& screen);

  // Forget what the terminal shows, so that the next frame redraws every cell (after a
  // resize, a stop and continue, or before the first frame).
  void invalidate() { valid_ = false; }
  void setCaps(TerminalCaps caps) {
    caps_ = caps;
    invalidate();
  }
  const TerminalCaps& caps() const { return caps_; }

 private:
  using Grid = std::array<std::array<ScreenCell, TextScreen::kMaxColumns>, TextScreen::kRows>;

  void moveTo(std::string& out, int row, int column);
  void setAttribute(std::string& out, std::uint8_t attribute);

  TerminalCaps caps_;
  Grid shown_{};
  bool valid_ = false;
  int shownColumns_ = 80;
  std::uint64_t bellsSounded_ = 0;
  // The terminal's cursor and colours after the last frame; 0 / -1 when unknown.
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  int attribute_ = -1;
};

// What a cell looks like: in a graphics mode every cell is a black blank.
ScreenCell visibleCell(const TextScreen& screen, int row, int column);

}  // namespace intro
