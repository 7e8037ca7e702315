#include "setup/terminal_profile.h"

namespace intro {
namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool beginsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The DEC video terminals and their emulations by name: vt52, vt100, vt102, vt220, vt320,
// vt420, vt510 and their variants (vt100-am, vt220-8bit); not the vt525, which has colour.
bool isDecTerminal(std::string_view term) {
  if (term.size() < 3 || term.substr(0, 2) != "vt") return false;
  std::size_t digitsEnd = 2;
  while (digitsEnd < term.size() && term[digitsEnd] >= '0' && term[digitsEnd] <= '9') ++digitsEnd;
  if (digitsEnd == 2) return false;
  const std::string_view model = term.substr(2, digitsEnd - 2);
  return model != "525" && !contains(term, "color");
}

ColorDepth depthByName(std::string_view term) {
  if (contains(term, "direct")) return ColorDepth::truecolor;
  if (contains(term, "256")) return ColorDepth::xterm256;
  // A terminal that names fewer colours, and the Linux console, whose sixteen colours are
  // a VGA's own, keep the sixteen.
  if (contains(term, "16color") || contains(term, "88color") || contains(term, "8color") ||
      term == "linux" || beginsWith(term, "linux-")) {
    return ColorDepth::ansi16;
  }
  return ColorDepth::xterm256;
}

// A capability as the terminal gets it: without the delays ("$<5>", "$<2/>") that only
// slow terminals of old needed.
std::string withoutPadding(std::string_view capability) {
  std::string out;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      const std::size_t end = capability.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += capability[i];
  }
  return out;
}

bool is(const std::optional<std::string>& capability, std::string_view bytes) {
  return capability && withoutPadding(*capability) == bytes;
}

bool has(const std::optional<std::string>& capability, std::string_view part) {
  return capability && contains(withoutPadding(*capability), part);
}

bool matches(std::string_view pattern, std::string_view term) {
  if (endsWith(pattern, "*")) return beginsWith(term, pattern.substr(0, pattern.size() - 1));
  return pattern == term;
}

constexpr EntryException kExceptions[] = {
    {"xterm", ColorDepth::xterm256, false, false, false,
     "the entry describes xterm built without its 256 colours, which every xterm of today "
     "has (since 1999); the 256-colour palette keeps the VGA's brown brown where the eight "
     "would show it as yellow"},
    {"putty", ColorDepth::xterm256, false, false, false,
     "the entry declares eight colours; PuTTY has shown 256 since version 0.58 (2005), and "
     "the palette keeps brown brown as for xterm"},
    {"linux*", ColorDepth::ansi16, false, false, false,
     "the entry declares eight colours, but the console shows the sixteen a VGA shows, "
     "bright foregrounds in their own colours"},
    {"konsole*", std::nullopt, true, false, false,
     "the entry takes the alternate screen with mode 47; Konsole knows mode 1049, which "
     "also keeps the cursor, as xterm does"},
    {"tmux*", std::nullopt, false, true, true,
     "the entry is GNU screen's, which erases in the default colours and has no ECH; tmux "
     "erases characters (ECH) and lines in the current background, as xterm does"},
};

// ANSI's CUP as a terminfo entry writes it: the row and the column, counted from 1.
std::string ansiCursorAddress() {
  return std::string(control::kCsi) + "%i%p1%d" + control::kParameterSeparator + "%p2%d" +
         control::kCursorPosition;
}

// SGR 24, which ends an underline alone.
std::string underlineOff() {
  return std::string(control::kCsi) + "24" + control::kGraphicRendition;
}

TerminalProfile profileOfEntry(std::string_view term, const TerminfoEntry& entry) {
  TerminalProfile profile;
  // Every frame is positioned with ANSI's CUP; a terminal without it (vt52) cannot be
  // drawn on.
  profile.canDraw = has(entry.cursorAddress, ansiCursorAddress());
  const int colors = entry.colors.value_or(0);
  profile.hasColours = colors >= 8;
  profile.depth = entry.directColour || colors >= 0x1000000 ? ColorDepth::truecolor
                  : colors >= 256                           ? ColorDepth::xterm256
                  : colors >= 16                            ? ColorDepth::ansi16
                                                            : ColorDepth::ansi8;
  profile.backColorErase = entry.backColorErase;
  TerminalControls& controls = profile.controls;
  controls.absoluteMoves = has(entry.columnAddress, "G") && has(entry.rowAddress, "d");
  controls.eraseCharacters = has(entry.eraseChars, "X");
  // An entry that ends an underline alone ends every rendition alone (SGR 22 to 27);
  // one that ends it with a reset has no such codes.
  controls.renditionOff = is(entry.underlineOff, underlineOff());
  controls.cursorVisibility = has(entry.cursorInvisible, control::kCursorHidden);
  controls.alternateScreen = has(entry.enterCaMode, control::kAlternateScreenOn);
  for (const EntryException& exception : kExceptions) {
    if (!matches(exception.term, term)) continue;
    if (exception.depth && profile.hasColours) profile.depth = *exception.depth;
    if (exception.alternateScreen) controls.alternateScreen = true;
    if (exception.backColorErase) profile.backColorErase = true;
    if (exception.eraseCharacters) controls.eraseCharacters = true;
  }
  profile.lineDrawing = {};
  if (entry.lineDrawingOn) {
    profile.lineDrawing = LineDrawing{withoutPadding(entry.lineDrawingPairs.value_or("")),
                                      withoutPadding(*entry.lineDrawingOn),
                                      withoutPadding(entry.lineDrawingOff.value_or("")),
                                      withoutPadding(entry.lineDrawingReady.value_or(""))};
  }
  // Synchronized updates (mode 2026) go where the terminal is one of today's, which
  // ignore a private mode they do not know: those with xterm's alternate screen.
  controls.synchronizedUpdate = controls.alternateScreen;
  return profile;
}

}  // namespace

std::span<const EntryException> entryExceptions() {
  return kExceptions;
}

TerminalProfile profileByName(const std::optional<std::string>& term) {
  TerminalProfile profile;
  const std::string name = term.value_or("");
  const bool dec = isDecTerminal(name);
  profile.canDraw = !(name == "dumb" || name == "vt52" || beginsWith(name, "vt52-"));
  profile.hasColours =
      !(name.empty() || name == "dumb" || dec || endsWith(name, "-mono") || endsWith(name, "-m"));
  profile.depth = depthByName(name);
  profile.backColorErase = !beginsWith(name, "screen");
  if (dec) profile.controls = name[2] == '1' ? TerminalControls::vt100 : TerminalControls::vt220;
  if (!profile.canDraw) profile.lineDrawing = {};
  return profile;
}

TerminalProfile terminalProfile(const std::optional<std::string>& term,
                                const std::optional<TerminfoEntry>& entry) {
  if (!term || term->empty() || !entry) return profileByName(term);
  return profileOfEntry(*term, *entry);
}

}  // namespace intro
