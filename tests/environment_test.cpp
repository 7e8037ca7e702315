/*
 * Checks how the display kind, the colour depth, headless running and erasing in colour are
 * settled from the options given and the environment. The functions under test take the
 * environment as a lookup, so the tests hand them a map wrapped by envOf and the process's real
 * variables play no part. Where several inputs meet, a test walks a table of named rows and builds
 * a fresh lookup from each row's own map. A failed expectation prints its row's name and the loop
 * goes on, so one run shows every row that broke.
 */
#include "host/environment.h"

#include <gtest/gtest.h>

#include <map>

namespace intro {
namespace {

// The map is captured by value, so the lookup stays usable after the argument is gone. An absent
// name yields nullopt and a name set to nothing yields an empty string, which lets a row tell the
// two apart.
EnvLookup envOf(std::map<std::string, std::string> vars) {
  return [vars](std::string_view name) -> std::optional<std::string> {
    // The map's default ordering compares std::string keys, so the view is turned into a string
    // first.
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Environment, DisplayKindFromOptionsAndEnvironment) {
  struct Case {
    const char* name;
    // Empty means no option was given, which leaves the choice to the environment and the
    // terminal.
    std::optional<DisplayKind> requested;
    std::map<std::string, std::string> env;
    bool terminal;
    DisplayKind kind;
  };
  // Two choices follow one another: NO_COLOR=1 turns a colour terminal into mda, and HERC=Y turns
  // that mda into hercules. HERC acts on a requested mda too, but leaves a requested cga alone.
  const Case cases[] = {
      {"colour terminal", {}, {{"TERM", "xterm"}}, true, DisplayKind::vga},
      {"NO_COLOR set", {}, {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, true, DisplayKind::mda},
      {"NO_COLOR empty is ignored",
       {},
       {{"TERM", "xterm"}, {"NO_COLOR", ""}},
       true,
       DisplayKind::vga},
      {"terminal without colours", {}, {{"TERM", "dumb"}}, true, DisplayKind::mda},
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

TEST(Environment, ColourDepthAndErase) {
  EXPECT_EQ(chooseColorDepth({}, envOf({{"COLORTERM", "truecolor"}})), ColorDepth::truecolor);
  EXPECT_EQ(chooseColorDepth({}, envOf({{"COLORTERM", "24bit"}})), ColorDepth::truecolor);
  EXPECT_EQ(chooseColorDepth({}, envOf({{"TERM", "xterm-256color"}})), ColorDepth::xterm256);
  EXPECT_EQ(chooseColorDepth({}, envOf({{"TERM", "xterm"}})), ColorDepth::ansi16);
  // The request beats COLORTERM, which by itself gives truecolor, as above.
  EXPECT_EQ(chooseColorDepth(ColorDepth::ansi16, envOf({{"COLORTERM", "truecolor"}})),
            ColorDepth::ansi16);
  EXPECT_TRUE(terminalErasesInColour(envOf({{"TERM", "xterm-256color"}})));
  EXPECT_TRUE(terminalErasesInColour(envOf({})));
  EXPECT_FALSE(terminalErasesInColour(envOf({{"TERM", "screen"}})));
  // The leading screen decides, although the name ends in the xterm-256color that passes above.
  EXPECT_FALSE(terminalErasesInColour(envOf({{"TERM", "screen.xterm-256color"}})));
}

TEST(Environment, HeadlessFromOptionAndOutput) {
  struct Case {
    const char* name;
    bool requested;
    bool outputIsTerminal;
    std::map<std::string, std::string> env;
    bool headless;
  };
  // The option, redirected output and TERM=dumb each suffice alone. TERM has to be exactly dumb:
  // dumb-ish still draws, and so does a missing TERM.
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
  const std::map<std::string, std::string> truecolorTerminal = {{"COLORTERM", "truecolor"}};
  const std::map<std::string, std::string> plainTerminal = {{"TERM", "xterm"}};
  const Case cases[] = {
      {"colour terminal asks the environment",
       DisplayKind::vga,
       false,
       {},
       plainTerminal,
       ansi16,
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
    EXPECT_EQ(frameColorDepth(c.kind, c.headless, c.requested, envOf(c.env)), c.frames) << c.name;
    // The file depth is given neither the environment nor the headless flag, so a plain xterm row
    // expects ansi16 frames but truecolor files.
    EXPECT_EQ(fileColorDepth(c.kind, c.requested), c.files) << c.name;
  }
}

}  // namespace
}  // namespace intro
