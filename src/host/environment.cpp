/*
 * Decides from the options and a few variables which display is emulated, in which colours it is
 * drawn and which controls the terminal gets. The choices see the variables through the lookup
 * passed in; processEnvironment makes the one that reads the real environment. The tests on TERM
 * are shared, so changing one moves several answers: with nothing requested, TERM=vt220 on an
 * attached terminal gives both a monochrome kind and monochrome colours.
 */
#include "host/environment.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace intro {
namespace {

// The first letter alone counts, so "true" and "Yes" pass, while "1" and "on" do not.
bool beginsWithYes(const std::optional<std::string>& value) {
  if (!value || value->empty()) return false;
  const char c = (*value)[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The DEC video terminals and their emulations by name: vt52, vt100, vt102, vt220, vt320,
// vt420, vt510 and their variants (vt100-am, vt220-8bit); not the vt525, which has colour.
bool isDecTerminal(std::string_view term) {
  if (term.size() < 3 || term.substr(0, 2) != "vt") return false;
  std::size_t digitsEnd = 2;
  while (digitsEnd < term.size() && term[digitsEnd] >= '0' && term[digitsEnd] <= '9') ++digitsEnd;
  // At least one digit is required, which keeps names like "vte-256color" out and lets
  // chooseTerminalControls read the third character unchecked.
  if (digitsEnd == 2) return false;
  const std::string_view model = term.substr(2, digitsEnd - 2);
  return model != "525" && !contains(term, "color");
}

}  // namespace

bool terminalHasNoColours(const EnvLookup& env) {
  const auto term = env("TERM");
  if (!term || term->empty() || *term == "dumb") return true;
  return isDecTerminal(*term) || endsWith(*term, "-mono") || endsWith(*term, "-m");
}

TerminalControls chooseTerminalControls(const EnvLookup& env) {
  const auto term = env("TERM");
  if (!term || !isDecTerminal(*term)) return TerminalControls::xterm;
  // The first digit of the model decides: vt102 gives vt100, vt320 gives vt220.
  const bool vt100Series = (*term)[2] == '1';
  return vt100Series ? TerminalControls::vt100 : TerminalControls::vt220;
}

EnvLookup processEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // The name is copied because a string_view need not end in the null that getenv relies on. A
    // variable set to nothing comes back as an empty string, not as nullopt.
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

bool terminalIsDumb(const EnvLookup& env) {
  const auto term = env("TERM");
  // An unset TERM is not dumb here, though terminalHasNoColours counts it as colourless.
  return term && (*term == "dumb" || *term == "vt52" || term->rfind("vt52-", 0) == 0);
}

bool runsHeadless(bool requested, bool outputIsTerminal, const EnvLookup& env) {
  return requested || !outputIsTerminal || terminalIsDumb(env);
}

ColorDepth fileColorDepth(DisplayKind kind, std::optional<ColorDepth> requested) {
  if (isMonochrome(kind)) return ColorDepth::monochrome;
  return requested.value_or(ColorDepth::truecolor);
}

ColorDepth frameColorDepth(DisplayKind kind, bool headless, std::optional<ColorDepth> requested,
                           const EnvLookup& env) {
  if (headless || isMonochrome(kind)) return fileColorDepth(kind, requested);
  return chooseColorDepth(requested, env);
}

bool terminalErasesInColour(const EnvLookup& env) {
  const auto term = env("TERM");
  return !(term && term->rfind("screen", 0) == 0);
}

DisplayKind chooseDisplayKind(std::optional<DisplayKind> requested, const EnvLookup& env,
                              bool terminalAttached) {
  DisplayKind kind = DisplayKind::vga;
  if (requested) {
    kind = *requested;
  } else {
    const auto noColor = env("NO_COLOR");
    if ((noColor && !noColor->empty()) || (terminalAttached && terminalHasNoColours(env))) {
      kind = DisplayKind::mda;
    }
  }
  // Applies to a requested kind as well: a monochrome --display turns into Hercules when HERC=yes.
  if (isMonochrome(kind) && (beginsWithYes(env("HERC")) || beginsWithYes(env("HINCOLOR")))) {
    kind = DisplayKind::hercules;
  }
  return kind;
}

ColorDepth chooseColorDepth(std::optional<ColorDepth> requested, const EnvLookup& env) {
  if (requested) return *requested;
  // TERM names the terminal itself; COLORTERM is often inherited from the one around it.
  if (terminalHasNoColours(env)) return ColorDepth::monochrome;
  const auto colorterm = env("COLORTERM");
  if (colorterm && (*colorterm == "truecolor" || *colorterm == "24bit")) {
    return ColorDepth::truecolor;
  }
  const std::string term = env("TERM").value_or("");
  // The order settles names that match twice: "xterm-direct256" is truecolor, and "linux-256color"
  // gets 256 colours rather than the console's sixteen.
  if (contains(term, "direct")) return ColorDepth::truecolor;
  if (contains(term, "256")) return ColorDepth::xterm256;
  // A terminal that names fewer colours, and the Linux console, whose sixteen colours are
  // a VGA's own, keep the sixteen.
  if (contains(term, "16color") || contains(term, "88color") || contains(term, "8color") ||
      term == "linux" || term.rfind("linux-", 0) == 0) {
    return ColorDepth::ansi16;
  }
  // Reached by names that tell no number of colours, such as plain "xterm".
  return ColorDepth::xterm256;
}

}  // namespace intro
