#include "host/environment.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace intro {
namespace {

bool beginsWithYes(const std::optional<std::string>& value) {
  if (!value || value->empty()) return false;
  const char c = (*value)[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

bool beginsWithNo(const std::optional<std::string>& value) {
  if (!value || value->empty()) return false;
  const char c = (*value)[0];
  return c == 'F' || c == 'f' || c == 'N' || c == 'n';
}

}  // namespace

std::string currentDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return {};
  return buffer;
}

EnvLookup processEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

bool terminalIsDumb(const EnvLookup& env) {
  const auto term = env("TERM");
  return term && *term == "dumb";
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
    const auto term = env("TERM");
    const bool colourless = !term || term->empty() || *term == "dumb";
    if ((noColor && !noColor->empty()) || (terminalAttached && colourless)) {
      kind = DisplayKind::mda;
    }
  }
  if (isMonochrome(kind) && (beginsWithYes(env("HERC")) || beginsWithYes(env("HINCOLOR")))) {
    kind = DisplayKind::hercules;
  }
  return kind;
}

ColorDepth chooseColorDepth(std::optional<ColorDepth> requested, const EnvLookup& env) {
  if (requested) return *requested;
  const auto colorterm = env("COLORTERM");
  if (colorterm && (*colorterm == "truecolor" || *colorterm == "24bit")) {
    return ColorDepth::truecolor;
  }
  const auto term = env("TERM");
  if (term && term->find("256") != std::string::npos) return ColorDepth::xterm256;
  return ColorDepth::ansi16;
}

bool cgaSnowCheck(const EnvLookup& env) {
  // T or Y switches the wait on, F or N off; without either it is on, as on every
  // machine whose ROM does not say it is a COMPAQ.
  return !beginsWithNo(env("CGASNOWCHK"));
}

}  // namespace intro
