#pragma once
// What the environment decides about the emulated display. Pure: the variables come in
// through a lookup function and the terminal's capabilities as a TerminalProfile, so
// every rule is one table in the tests. The forms without a profile decide by the name
// in TERM alone (profileByName).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "render/frame_renderer.h"
#include "render/palette.h"
#include "runtime/display_kind.h"
#include "setup/terminal_profile.h"

namespace intro {

// The value of an environment variable, or none where it is unset; the process's own is
// host/machine.h's processEnvironment().
using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;

// A terminal that shows no colour: TERM unset, empty or "dumb", a DEC video terminal
// without colour (vt52, vt100, vt102, vt220, vt320, vt420, vt510 and their variants such
// as vt100-am or vt220-8bit; not vt525) or an entry ending in "-mono" or "-m".
bool terminalHasNoColours(const EnvLookup& env);

// The control sequences the terminal knows: the DEC terminals' own sets for those above
// (vt1xx the VT100's, the later ones the VT220's), else xterm's.
TerminalControls chooseTerminalControls(const EnvLookup& env);

// --display wins; otherwise VGA, or MDA where NO_COLOR is set to a non-empty value or a
// terminal without colours (terminalHasNoColours) is attached. A monochrome
// display counts as Hercules when HERC or HINCOLOR begins with T or Y, in either case.
DisplayKind chooseDisplayKind(std::optional<DisplayKind> requested, const EnvLookup& env,
                              bool terminalAttached);
DisplayKind chooseDisplayKind(std::optional<DisplayKind> requested, const EnvLookup& env,
                              bool terminalAttached, const TerminalProfile& profile);

// --colors wins; a terminal without colours is drawn as a monochrome display draws,
// whatever the display; then COLORTERM truecolor/24bit gives 24-bit colour; else the
// terminal's own (its entry's, or by the name: see profileByName).
ColorDepth chooseColorDepth(std::optional<ColorDepth> requested, const EnvLookup& env);
ColorDepth chooseColorDepth(std::optional<ColorDepth> requested, const EnvLookup& env,
                            const TerminalProfile& profile);

// Whether the terminal erases in the current background colour (back-colour erase), as
// xterm and its kin do; GNU screen (TERM=screen...) erases in the default colours.
bool terminalErasesInColour(const EnvLookup& env);

// The terminal cannot show anything the intro could send (TERM=dumb, or vt52, whose
// control sequences are none of ANSI's): run headless.
bool terminalIsDumb(const EnvLookup& env);

// Whether the run draws nothing on the terminal: --headless asks for it, and it is the
// only choice where standard output is no terminal or one that cannot show anything.
bool runsHeadless(bool requested, bool outputIsTerminal, const EnvLookup& env);
bool runsHeadless(bool requested, bool outputIsTerminal, const TerminalProfile& profile);

// The colours of files made of the screen (an .ans screenshot, a headless recording):
// none on a monochrome display, whatever was asked; else --colors, else the exact
// palette, since there is no terminal to ask.
ColorDepth fileColorDepth(DisplayKind kind, std::optional<ColorDepth> requested);

// The colours frames are rendered in: those of the files for a monochrome display or a
// headless run, else what the terminal can show (chooseColorDepth).
ColorDepth frameColorDepth(DisplayKind kind, bool headless, std::optional<ColorDepth> requested,
                           const EnvLookup& env);
ColorDepth frameColorDepth(DisplayKind kind, bool headless, std::optional<ColorDepth> requested,
                           const EnvLookup& env, const TerminalProfile& profile);

}  // namespace intro
