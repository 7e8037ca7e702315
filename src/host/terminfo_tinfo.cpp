#include <cstdint>
#include <optional>
#include <string>

#include "host/terminfo.h"

// Last: the library's header defines its capability names as macros.
#include <term.h>

namespace intro {
namespace {

std::optional<std::string> stringCapability(const char* name) {
  const char* value = tigetstr(name);
  // Null: the entry lacks it; -1: no string capability by that name.
  if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) return std::nullopt;
  return std::string(value);
}

bool flagCapability(const char* name) {
  return tigetflag(name) > 0;
}

}  // namespace

std::optional<TerminfoEntry> readTerminfo(const std::string& term) {
  if (term.empty()) return std::nullopt;
  int found = 0;
  // With `found` given, the library reports a missing entry there instead of printing
  // and exiting; no descriptor (-1), so it looks at no terminal either.
  if (setupterm(term.c_str(), -1, &found) != 0 || found != 1) return std::nullopt;
  TerminfoEntry entry;
  if (const int colors = tigetnum("colors"); colors >= 0) entry.colors = colors;
  entry.directColour = flagCapability("RGB") || flagCapability("Tc");
  entry.backColorErase = flagCapability("bce");
  entry.cursorAddress = stringCapability("cup");
  entry.eraseChars = stringCapability("ech");
  entry.columnAddress = stringCapability("hpa");
  entry.rowAddress = stringCapability("vpa");
  entry.cursorInvisible = stringCapability("civis");
  entry.underlineOff = stringCapability("rmul");
  entry.enterCaMode = stringCapability("smcup");
  entry.lineDrawingPairs = stringCapability("acsc");
  entry.lineDrawingOn = stringCapability("smacs");
  entry.lineDrawingOff = stringCapability("rmacs");
  entry.lineDrawingReady = stringCapability("enacs");
  del_curterm(cur_term);
  return entry;
}

}  // namespace intro
