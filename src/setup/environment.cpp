/*
 * Settles the display kind, the colour depth and whether to draw at all from the request, a few
 * environment variables and a terminal profile. The functions keep no state, and explicit requests
 * are mostly tested first. Most forms without a profile derive one from TERM and pass it to the
 * form that holds the rule, so the two cannot differ. A caller with a better profile should pass
 * the same one to each of them, or the answers may disagree.
 */
#include "setup/environment.h"

namespace intro {
namespace {

bool beginsWithYes(const std::optional<std::string>& value) {
  // The emptiness test must come before the first character is read.
  if (!value || value->empty()) return false;
  const char c = (*value)[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

TerminalProfile profileOf(const EnvLookup& env) {
  return profileByName(env("TERM"));
}

}  // namespace

bool terminalHasNoColours(const EnvLookup& env) {
  return !profileOf(env).hasColours;
}

TerminalControls chooseTerminalControls(const EnvLookup& env) {
  return profileOf(env).controls;
}

bool terminalIsDumb(const EnvLookup& env) {
  return !profileOf(env).canDraw;
}

bool runsHeadless(bool requested, bool outputIsTerminal, const EnvLookup& env) {
  return runsHeadless(requested, outputIsTerminal, profileOf(env));
}

bool runsHeadless(bool requested, bool outputIsTerminal, const TerminalProfile& profile) {
  return requested || !outputIsTerminal || !profile.canDraw;
}

ColorDepth fileColorDepth(DisplayKind kind, std::optional<ColorDepth> requested) {
  // Tested before the request, so asking for 256 colours on an MDA still gives monochrome.
  if (isMonochrome(kind)) return ColorDepth::monochrome;
  return requested.value_or(ColorDepth::truecolor);
}

ColorDepth frameColorDepth(DisplayKind kind, bool headless, std::optional<ColorDepth> requested,
                           const EnvLookup& env) {
  return frameColorDepth(kind, headless, requested, env, profileOf(env));
}

ColorDepth frameColorDepth(DisplayKind kind, bool headless, std::optional<ColorDepth> requested,
                           const EnvLookup& env, const TerminalProfile& profile) {
  // A headless run skips the profile and COLORTERM: with no request, a colour display gets
  // truecolor whatever TERM says.
  if (headless || isMonochrome(kind)) return fileColorDepth(kind, requested);
  return chooseColorDepth(requested, env, profile);
}

bool terminalErasesInColour(const EnvLookup& env) {
  return profileOf(env).backColorErase;
}

DisplayKind chooseDisplayKind(std::optional<DisplayKind> requested, const EnvLookup& env,
                              bool terminalAttached) {
  return chooseDisplayKind(requested, env, terminalAttached, profileOf(env));
}

DisplayKind chooseDisplayKind(std::optional<DisplayKind> requested, const EnvLookup& env,
                              bool terminalAttached, const TerminalProfile& profile) {
  DisplayKind kind = DisplayKind::vga;
  if (requested) {
    kind = *requested;
  } else {
    const auto noColor = env("NO_COLOR");
    // NO_COLOR counts even with no terminal attached; the profile counts only with one.
    if ((noColor && !noColor->empty()) || (terminalAttached && !profile.hasColours)) {
      kind = DisplayKind::mda;
    }
  }
  // Applies to a requested kind as well: asking for mda with HERC=Yes gives hercules, while a vga
  // request is left alone.
  if (isMonochrome(kind) && (beginsWithYes(env("HERC")) || beginsWithYes(env("HINCOLOR")))) {
    kind = DisplayKind::hercules;
  }
  return kind;
}

ColorDepth chooseColorDepth(std::optional<ColorDepth> requested, const EnvLookup& env) {
  return chooseColorDepth(requested, env, profileOf(env));
}

ColorDepth chooseColorDepth(std::optional<ColorDepth> requested, const EnvLookup& env,
                            const TerminalProfile& profile) {
  // A requested depth wins even on a terminal without colours.
  if (requested) return *requested;
  // TERM names the terminal itself; COLORTERM is often inherited from the one around it.
  if (!profile.hasColours) return ColorDepth::monochrome;
  const auto colorterm = env("COLORTERM");
  if (colorterm && (*colorterm == "truecolor" || *colorterm == "24bit")) {
    return ColorDepth::truecolor;
  }
  return profile.depth;
}

}  // namespace intro
