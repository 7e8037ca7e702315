#pragma once
// What a terminal can show and which control sequences it knows, decided from what its
// terminfo entry declares or, where TERM has no entry, from the name alone. Pure: the
// entry comes in as the capabilities read from it (host/terminfo.h reads them), so every
// rule is a table in the tests. The terminal itself is never asked: its answer would
// arrive among the typed keys that belong to the main module.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "render/glyph_set.h"
#include "render/palette.h"
#include "render/terminal_controls.h"

namespace intro {

// The capabilities of one terminfo entry the intro draws by, as the entry has them
// (padding such as "$<5>" included); none where the entry lacks one.
struct TerminfoEntry {
  std::optional<int> colors;                   // colors#
  bool directColour = false;                   // the RGB or Tc flag
  bool backColorErase = false;                 // bce
  std::optional<std::string> cursorAddress;    // cup
  std::optional<std::string> eraseChars;       // ech
  std::optional<std::string> columnAddress;    // hpa
  std::optional<std::string> rowAddress;       // vpa
  std::optional<std::string> cursorInvisible;  // civis
  std::optional<std::string> underlineOff;     // rmul
  std::optional<std::string> enterCaMode;      // smcup
  // The line-drawing set: which character stands for which line (acsc), how to switch
  // to it and back (smacs, rmacs), and what makes it ready at the start (enacs).
  std::optional<std::string> lineDrawingPairs;
  std::optional<std::string> lineDrawingOn;
  std::optional<std::string> lineDrawingOff;
  std::optional<std::string> lineDrawingReady;
};

struct TerminalProfile {
  // False where nothing the intro sends would be understood (dumb, vt52): it runs
  // headless.
  bool canDraw = true;
  // False where the terminal shows no colour: it is drawn as a monochrome display.
  bool hasColours = true;
  // The colours of a colour terminal, before COLORTERM and --colors.
  ColorDepth depth = ColorDepth::xterm256;
  // Erasing fills with the current background (bce).
  bool backColorErase = true;
  TerminalControls controls = TerminalControls::xterm;
  // The line-drawing set, for a locale whose character set has no lines.
  LineDrawing lineDrawing = decSpecialGraphics();
  friend bool operator==(const TerminalProfile&, const TerminalProfile&) = default;
};

// Where an entry is known to undersell the terminal that goes by its name.
struct EntryException {
  std::string_view term;            // the name; ending in '*', every name that begins so
  std::optional<ColorDepth> depth;  // instead of the entry's colours, where it has any
  // What the terminal has whatever its entry says: mode 1049, erasing in the current
  // background (bce), erasing characters (ech).
  bool alternateScreen = false;
  bool backColorErase = false;
  bool eraseCharacters = false;
  std::string_view reason;
};
std::span<const EntryException> entryExceptions();

// The profile of the terminal called `term`: from its entry where it has one (with the
// exceptions above), else by the name (profileByName).
TerminalProfile terminalProfile(const std::optional<std::string>& term,
                                const std::optional<TerminfoEntry>& entry);

// By the name alone: TERM unset, empty or "dumb", a DEC video terminal (vt52, vt100,
// vt102, vt220, vt320, vt420, vt510 and their variants such as vt100-am or vt220-8bit;
// not vt525) or a name ending in "-mono" or "-m" has no colours; DEC terminals know their
// own sequences (vt1xx the VT100's, the later ones the VT220's), every other terminal
// xterm's; dumb and vt52 cannot be drawn on; GNU screen (screen...) erases in the default
// colours. A name with "direct" has 24-bit colour, one with "256" the 256-colour palette,
// one naming 16, 88 or 8 colours and the Linux console ("linux") sixteen, every other the
// 256-colour palette.
TerminalProfile profileByName(const std::optional<std::string>& term);

}  // namespace intro
