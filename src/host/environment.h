#pragma once
// What the environment decides about the emulated display. Pure: the variables come in
// through a lookup function, so every rule is one table in the tests.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "render/palette.h"
#include "runtime/display_kind.h"

namespace intro {

using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;

EnvLookup processEnvironment();

// The process's current directory as an absolute path; empty when it cannot be told.
std::string currentDirectory();

// --display wins; otherwise VGA, or MDA where NO_COLOR is set to a non-empty value or a
// terminal without colours is attached (TERM unset, empty or "dumb"). A monochrome
// display counts as Hercules when HERC or HINCOLOR begins with T or Y, in either case.
DisplayKind chooseDisplayKind(std::optional<DisplayKind> requested, const EnvLookup& env,
                              bool terminalAttached);

// --colors wins; COLORTERM truecolor/24bit gives 24-bit colour, a TERM naming 256
// colours the 256-colour palette, anything else the sixteen ANSI colours.
ColorDepth chooseColorDepth(std::optional<ColorDepth> requested, const EnvLookup& env);

// Whether cell writes would wait for the retrace on a plain CGA: CGASNOWCHK beginning
// with T or Y forces it on, F or N off; without it on. The emulated display has no snow,
// so the answer changes nothing visible.
bool cgaSnowCheck(const EnvLookup& env);

// Whether the terminal erases in the current background colour (back-colour erase), as
// xterm and its kin do; GNU screen (TERM=screen...) erases in the default colours.
bool terminalErasesInColour(const EnvLookup& env);

// The terminal cannot show anything (TERM=dumb): run headless.
bool terminalIsDumb(const EnvLookup& env);

// Whether the run draws nothing on the terminal: --headless asks for it, and it is the
// only choice where standard output is no terminal or one that cannot show anything.
bool runsHeadless(bool requested, bool outputIsTerminal, const EnvLookup& env);

// The colours of files made of the screen (an .ans screenshot, a headless recording):
// none on a monochrome display, whatever was asked; else --colors, else the exact
// palette, since there is no terminal to ask.
ColorDepth fileColorDepth(DisplayKind kind, std::optional<ColorDepth> requested);

// The colours frames are rendered in: those of the files for a monochrome display or a
// headless run, else what the terminal can show (chooseColorDepth).
ColorDepth frameColorDepth(DisplayKind kind, bool headless, std::optional<ColorDepth> requested,
                           const EnvLookup& env);

}  // namespace intro
