#include <cstdint>
#include <optional>
#include <string>

#include "host/shared_library.h"
#include "host/terminfo.h"

// Last: the library's header defines its capability names as macros.
#include <term.h>

namespace intro {
namespace {

// libtinfo is loaded from the system's shared library when an entry is first read, so a
// run that draws on no terminal never loads it. Each function is a pointer of its own
// name here, found by the calls below before the library's declarations.
decltype(&::setupterm) setupterm = nullptr;
decltype(&::set_curterm) set_curterm = nullptr;
decltype(&::del_curterm) del_curterm = nullptr;
decltype(&::tigetnum) tigetnum = nullptr;
decltype(&::tigetflag) tigetflag = nullptr;
decltype(&::tigetstr) tigetstr = nullptr;

// Loaded once. Without the library every terminal is told by its name, as in a build
// without it.
bool terminfoLibrary() {
  static const bool loaded = [] {
    const Result<SharedLibrary> library =
        SharedLibrary::open(INTRO_TERMINFO_SONAME, INTRO_TERMINFO_PACKAGE, "terminfo");
    return library && library->bind(setupterm, "setupterm") &&
           library->bind(set_curterm, "set_curterm") && library->bind(del_curterm, "del_curterm") &&
           library->bind(tigetnum, "tigetnum") && library->bind(tigetflag, "tigetflag") &&
           library->bind(tigetstr, "tigetstr");
  }();
  return loaded;
}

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
  if (term.empty() || !terminfoLibrary()) return std::nullopt;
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
  del_curterm(set_curterm(nullptr));
  return entry;
}

}  // namespace intro
