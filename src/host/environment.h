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

}  // namespace intro
