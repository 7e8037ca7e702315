/*
 * Checks how command-line options, environment variables and the fact of writing to a terminal are
 * turned into a display kind, a colour depth, a set of terminal controls and the choice to run
 * headless. The functions under test take their environment as an EnvLookup, so envOf can hand
 * them a made-up one and no result depends on the shell the tests run in. Where a test is a table,
 * a loop makes the calls for each row and streams the row's name or TERM into the message, so that
 * a failure names its case.
 */
#include "setup/environment.h"

#include <gtest/gtest.h>

#include <map>

namespace intro {
namespace {

// The lambda captures the map by value, so the lookup stays valid after the argument is gone. A
// name not in the map gives nullopt, while one set to "" gives an empty string; the rows with an
// empty NO_COLOR or TERM need that difference.
EnvLookup envOf(std::map<std::string, std::string> vars) {
  return [vars](std::string_view name) -> std::optional<std::string> {
    // A std::map with the default comparator can't be searched by string_view, hence the temporary
    // string.
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// A requested kind beats NO_COLOR and TERM, which count only when output is a terminal: TERM=vt100
// gives mda on a terminal but vga without one. HERC or HINCOLOR is applied after that and only
// turns mono into hercules, so it changes even a requested mda, but leaves a requested cga alone.
// The values y, Y and true switch it on; no does not.
TEST(Environment, DisplayKindFromOptionsAndEnvironment) {
  struct Case {
    const char* name;
    // Empty means that no option was given, so the environment and the terminal decide.
    std::optional<DisplayKind> requested;
    std::map<std::string, std::string> env;
    bool terminal;
    DisplayKind kind;
  };
  const Case cases[] = {
      {"colour terminal", {}, {{"TERM", "xterm"}}, true, DisplayKind::vga},
      {"NO_COLOR set", {}, {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, true, DisplayKind::mda},
      {"NO_COLOR empty is ignored",
       {},
       {{"TERM", "xterm"}, {"NO_COLOR", ""}},
       true,
       DisplayKind::vga},
      {"terminal without colours", {}, {{"TERM", "dumb"}}, true, DisplayKind::mda},
      {"a vt100", {}, {{"TERM", "vt100"}}, true, DisplayKind::mda},
      {"a vt220, HERC=y", {}, {{"TERM", "vt220"}, {"HERC", "y"}}, true, DisplayKind::hercules},
      {"a vt100 but no terminal", {}, {{"TERM", "vt100"}}, false, DisplayKind::vga},
      {"a stock xterm", {}, {{"TERM", "xterm"}}, true, DisplayKind::vga},
      {"no TERM on a terminal", {}, {}, true, DisplayKind::mda},
      {"no terminal at all", {}, {}, false, DisplayKind::vga},
      {"HERC=Y on mono", {}, {{"NO_COLOR", "1"}, {"HERC", "Y"}}, true, DisplayKind::hercules},
      {"HINCOLOR=true on mono",
       DisplayKind::mda,
       {{"HINCOLOR", "true"}},
       true,
       DisplayKind::hercules},
      {"HERC=no on mono", DisplayKind::mda, {{"HERC", "no"}}, true, DisplayKind::mda},
      {"HERC on colour changes nothing", DisplayKind::cga, {{"HERC", "y"}}, true, DisplayKind::cga},
      {"option wins", DisplayKind::ega, {{"NO_COLOR", "1"}}, true, DisplayKind::ega},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseDisplayKind(c.requested, envOf(c.env), c.terminal), c.kind) << c.name;
  }
}

// The rows fix an order of precedence. The option comes first, even on a vt100; next a terminal
// known to be monochrome, which a COLORTERM of truecolor can't override; then COLORTERM, if it
// names a depth; and last what TERM says. So xterm with COLORTERM=1 still gets xterm256 from its
// name, and names with 8, 16 or 88 colours all end at ansi16.
TEST(Environment, ColourDepthFromOptionAndTerminal) {
  struct Case {
    const char* name;
    std::optional<ColorDepth> requested;
    std::map<std::string, std::string> env;
    ColorDepth depth;
  };
  const Case cases[] = {
      {"COLORTERM truecolor",
       {},
       {{"TERM", "xterm"}, {"COLORTERM", "truecolor"}},
       ColorDepth::truecolor},
      {"COLORTERM 24bit",
       {},
       {{"TERM", "xterm-256color"}, {"COLORTERM", "24bit"}},
       ColorDepth::truecolor},
      {"TERM with direct colour", {}, {{"TERM", "xterm-direct"}}, ColorDepth::truecolor},
      {"TERM naming 256", {}, {{"TERM", "xterm-256color"}}, ColorDepth::xterm256},
      {"a stock xterm", {}, {{"TERM", "xterm"}}, ColorDepth::xterm256},
      {"a stock xterm, COLORTERM of no depth",
       {},
       {{"TERM", "xterm"}, {"COLORTERM", "1"}},
       ColorDepth::xterm256},
      {"PuTTY", {}, {{"TERM", "putty"}}, ColorDepth::xterm256},
      {"GNU screen", {}, {{"TERM", "screen"}}, ColorDepth::xterm256},
      {"tmux", {}, {{"TERM", "tmux"}}, ColorDepth::xterm256},
      {"rxvt", {}, {{"TERM", "rxvt-unicode"}}, ColorDepth::xterm256},
      {"TERM naming 16 colours", {}, {{"TERM", "xterm-16color"}}, ColorDepth::ansi16},
      {"TERM naming 88 colours", {}, {{"TERM", "rxvt-88color"}}, ColorDepth::ansi16},
      {"TERM naming 8 colours", {}, {{"TERM", "xterm-8color"}}, ColorDepth::ansi16},
      {"the Linux console", {}, {{"TERM", "linux"}}, ColorDepth::ansi16},
      {"the Linux console, a variant", {}, {{"TERM", "linux-16color"}}, ColorDepth::ansi16},
      {"vt100", {}, {{"TERM", "vt100"}}, ColorDepth::monochrome},
      {"vt220", {}, {{"TERM", "vt220"}}, ColorDepth::monochrome},
      {"vt100 variant", {}, {{"TERM", "vt100-am"}}, ColorDepth::monochrome},
      {"vt102", {}, {{"TERM", "vt102"}}, ColorDepth::monochrome},
      {"vt420", {}, {{"TERM", "vt420"}}, ColorDepth::monochrome},
      {"vt525 has colour", {}, {{"TERM", "vt525"}}, ColorDepth::xterm256},
      {"a mono entry", {}, {{"TERM", "xterm-mono"}}, ColorDepth::monochrome},
      {"another mono entry", {}, {{"TERM", "ansi-m"}}, ColorDepth::monochrome},
      {"no TERM", {}, {}, ColorDepth::monochrome},
      {"empty TERM", {}, {{"TERM", ""}}, ColorDepth::monochrome},
      {"truecolor COLORTERM on a vt100 is not believed",
       {},
       {{"TERM", "vt100"}, {"COLORTERM", "truecolor"}},
       ColorDepth::monochrome},
      {"the option wins", ColorDepth::ansi16, {{"COLORTERM", "truecolor"}}, ColorDepth::ansi16},
      {"the option wins on a vt100",
       ColorDepth::xterm256,
       {{"TERM", "vt100"}},
       ColorDepth::xterm256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseColorDepth(c.requested, envOf(c.env)), c.depth) << c.name;
  }
}

// The three questions are answered independently of each other, so each row holds all three. An
// unset TERM has no colours and yet isn't dumb, while vt52 is dumb although it gets the vt220
// controls. The vt names go by their number: vt320 to vt510 count as vt220, vt525 as a colour
// xterm, and vtfoo, which has no number, as any unknown terminal.
TEST(Environment, ControlSequencesAndTerminalsWithoutThem) {
  struct Case {
    const char* term;  // nullptr: unset
    TerminalControls controls;
    bool noColours;
    bool dumb;
  };
  const Case cases[] = {
      {"xterm-256color", TerminalControls::xterm, false, false},
      {"xterm", TerminalControls::xterm, false, false},
      {"screen", TerminalControls::xterm, false, false},
      {"xterm-mono", TerminalControls::xterm, true, false},
      {"vt100", TerminalControls::vt100, true, false},
      {"vt100-am", TerminalControls::vt100, true, false},
      {"vt102", TerminalControls::vt100, true, false},
      {"vt220", TerminalControls::vt220, true, false},
      {"vt220-8bit", TerminalControls::vt220, true, false},
      {"vt320", TerminalControls::vt220, true, false},
      {"vt420", TerminalControls::vt220, true, false},
      {"vt510", TerminalControls::vt220, true, false},
      {"vt525", TerminalControls::xterm, false, false},
      {"vt52", TerminalControls::vt220, true, true},
      {"vtfoo", TerminalControls::xterm, false, false},
      {"dumb", TerminalControls::xterm, true, true},
      {nullptr, TerminalControls::xterm, true, false},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> vars;
    // A std::string can't be assigned from a null pointer, so the nullptr row adds no key and the
    // lookup reports TERM as unset.
    if (c.term) vars["TERM"] = c.term;
    const EnvLookup env = envOf(vars);
    const char* name = c.term ? c.term : "(unset)";
    EXPECT_EQ(chooseTerminalControls(env), c.controls) << name;
    EXPECT_EQ(terminalHasNoColours(env), c.noColours) << name;
    EXPECT_EQ(terminalIsDumb(env), c.dumb) << name;
  }
}

// Erasing in the current background colour is assumed unless TERM says screen, so an unset TERM
// gives true. The last line shows that the start of the name decides: screen.xterm-256color is
// refused although it ends in the name accepted first.
TEST(Environment, BackColourErase) {
  EXPECT_TRUE(terminalErasesInColour(envOf({{"TERM", "xterm-256color"}})));
  EXPECT_TRUE(terminalErasesInColour(envOf({})));
  EXPECT_FALSE(terminalErasesInColour(envOf({{"TERM", "screen"}})));
  EXPECT_FALSE(terminalErasesInColour(envOf({{"TERM", "screen.xterm-256color"}})));
}

// Any one of three reasons is enough: the option, output that is no terminal, or a TERM of exactly
// dumb. A missing TERM on a terminal is no reason, and neither is a longer name such as dumb-ish.
TEST(Environment, HeadlessFromOptionAndOutput) {
  struct Case {
    const char* name;
    bool requested;
    bool outputIsTerminal;
    std::map<std::string, std::string> env;
    bool headless;
  };
  const Case cases[] = {
      {"a colour terminal", false, true, {{"TERM", "xterm"}}, false},
      {"no TERM on a terminal still draws", false, true, {}, false},
      {"--headless", true, true, {{"TERM", "xterm"}}, true},
      {"output into a pipe or file", false, false, {{"TERM", "xterm"}}, true},
      {"TERM=dumb", false, true, {{"TERM", "dumb"}}, true},
      {"TERM=dumb and --headless", true, true, {{"TERM", "dumb"}}, true},
      {"a TERM merely containing dumb", false, true, {{"TERM", "dumb-ish"}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runsHeadless(c.requested, c.outputIsTerminal, envOf(c.env)), c.headless) << c.name;
  }
}

// Frames go to the terminal and files don't, which is why only frameColorDepth gets the
// environment. With TERM=xterm and no option, frames are xterm256 while files are truecolor;
// headless, the environment no longer counts and both are truecolor. A requested depth applies to
// both, except on the mono kinds, which stay monochrome whatever was asked for.
TEST(Environment, ColourDepthOfFramesAndFiles) {
  struct Case {
    const char* name;
    DisplayKind kind;
    bool headless;
    std::optional<ColorDepth> requested;
    std::map<std::string, std::string> env;
    ColorDepth frames;
    ColorDepth files;
  };
  using enum ColorDepth;
  const std::map<std::string, std::string> truecolorTerminal = {{"TERM", "xterm-256color"},
                                                                {"COLORTERM", "truecolor"}};
  const std::map<std::string, std::string> plainTerminal = {{"TERM", "xterm"}};
  const Case cases[] = {
      {"colour terminal asks the environment",
       DisplayKind::vga,
       false,
       {},
       plainTerminal,
       xterm256,
       truecolor},
      {"24-bit terminal", DisplayKind::vga, false, {}, truecolorTerminal, truecolor, truecolor},
      {"--colors on a terminal", DisplayKind::ega, false, xterm256, truecolorTerminal, xterm256,
       xterm256},
      {"headless takes the exact palette",
       DisplayKind::vga,
       true,
       {},
       plainTerminal,
       truecolor,
       truecolor},
      {"headless with --colors", DisplayKind::cga, true, ansi16, truecolorTerminal, ansi16, ansi16},
      {"monochrome on a terminal",
       DisplayKind::mda,
       false,
       {},
       truecolorTerminal,
       monochrome,
       monochrome},
      {"monochrome overrides --colors", DisplayKind::hercules, false, truecolor, plainTerminal,
       monochrome, monochrome},
      {"monochrome headless", DisplayKind::egaMono, true, ansi16, {}, monochrome, monochrome},
  };
  for (const Case& c : cases) {
    // Both depths come from the same row, so a change to one rule that leaks into the other shows
    // up here.
    EXPECT_EQ(frameColorDepth(c.kind, c.headless, c.requested, envOf(c.env)), c.frames) << c.name;
    EXPECT_EQ(fileColorDepth(c.kind, c.requested), c.files) << c.name;
  }
}

}  // namespace
}  // namespace intro
