/*
 * Checks the decisions that fit the program to its surroundings: which display and colours to use,
 * what the arguments mean, and how attributes and character codes are turned into terminal output.
 * The environment is passed in as a lookup function, so each case brings its own variables and the
 * process's real ones play no part.
 */
#include <gtest/gtest.h>

#include <map>

#include "host/command_line.h"
#include "host/environment.h"
#include "render/cp437.h"
#include "render/palette.h"

namespace intro {
namespace {

// The map is captured by value, so the lookup stays usable after the argument is gone. An unset
// variable gives nullopt and an empty one gives "", a difference the NO_COLOR cases rely on.
EnvLookup envOf(std::map<std::string, std::string> vars) {
  return [vars](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// A requested kind comes first; otherwise a non-empty NO_COLOR or a terminal without colours gives
// mda. HERC or HINCOLOR can then only turn mda into hercules: with NO_COLOR=1 and HERC=Y the
// result is hercules, while a requested cga stays cga.
TEST(Environment, DisplayKindFromOptionsAndEnvironment) {
  struct Case {
    const char* name;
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

TEST(Environment, ColourDepthEraseAndSnowCheck) {
  EXPECT_EQ(chooseColorDepth({}, envOf({{"COLORTERM", "truecolor"}})), ColorDepth::truecolor);
  EXPECT_EQ(chooseColorDepth({}, envOf({{"COLORTERM", "24bit"}})), ColorDepth::truecolor);
  EXPECT_EQ(chooseColorDepth({}, envOf({{"TERM", "xterm-256color"}})), ColorDepth::xterm256);
  EXPECT_EQ(chooseColorDepth({}, envOf({{"TERM", "xterm"}})), ColorDepth::ansi16);
  // An explicit choice beats what the terminal claims.
  EXPECT_EQ(chooseColorDepth(ColorDepth::ansi16, envOf({{"COLORTERM", "truecolor"}})),
            ColorDepth::ansi16);
  EXPECT_TRUE(terminalErasesInColour(envOf({{"TERM", "xterm-256color"}})));
  EXPECT_TRUE(terminalErasesInColour(envOf({})));
  EXPECT_FALSE(terminalErasesInColour(envOf({{"TERM", "screen"}})));
  // The part after the dot names the outer terminal; it is still screen that does the erasing.
  EXPECT_FALSE(terminalErasesInColour(envOf({{"TERM", "screen.xterm-256color"}})));
  // The snow check is on unless it is refused, and a single letter such as "f" is enough to refuse
  // it.
  EXPECT_TRUE(cgaSnowCheck(envOf({})));
  EXPECT_FALSE(cgaSnowCheck(envOf({{"CGASNOWCHK", "No"}})));
  EXPECT_FALSE(cgaSnowCheck(envOf({{"CGASNOWCHK", "f"}})));
  EXPECT_TRUE(cgaSnowCheck(envOf({{"CGASNOWCHK", "Yes"}})));
}

TEST(CommandLine, OptionsAndRefusals) {
  // Values are given both as the next argument and after an equals sign; both forms must work.
  const auto ok = parseCommandLine({"-C", "disk", "--display=cga", "--instant", "--headless",
                                    "--screenshot", "a.bin", "--no-handover", "--colors", "256",
                                    "--font=f.psf.gz", "--record", "run.cast"});
  ASSERT_EQ(ok.error, "");
  EXPECT_EQ(ok.options.directory, "disk");
  EXPECT_EQ(ok.options.display, DisplayKind::cga);
  EXPECT_EQ(ok.options.colors, ColorDepth::xterm256);
  EXPECT_TRUE(ok.options.instant && ok.options.headless && ok.options.noHandover);
  EXPECT_EQ(ok.options.screenshot, "a.bin");
  EXPECT_EQ(ok.options.font, "f.psf.gz");
  EXPECT_EQ(ok.options.record, "run.cast");

  // Among these are unknown and missing values, an argument that is no option, a value given to a
  // plain switch, and empty values after an equals sign.
  const std::vector<std::vector<std::string>> bad = {
      {"--display", "tandy"}, {"--display"}, {"--frobnicate"},  {"file"},     {"--instant=1"},
      {"--colors", "8"},      {"-C"},        {"--screenshot="}, {"--record"}, {"--font="}};
  for (const auto& args : bad) {
    EXPECT_NE(parseCommandLine(args).error, "") << args[0];
  }
}

TEST(Palette, VgaColoursAndTheirApproximations) {
  EXPECT_EQ(vgaColor(6), (Rgb{0xAA, 0x55, 0x00}));  // brown, not dark yellow
  // The low four bits are the foreground and the next three the background: 0x6E is colour 14,
  // yellow, on colour 6, brown.
  EXPECT_EQ(sgrParameters(0x6E, ColorDepth::truecolor), "0;38;2;255;255;85;48;2;170;85;0");
  // The 256-colour cube counts 16 + 36r + 6g + b with levels 0 to 5. Yellow is 16 + 180 + 30 + 1 =
  // 227 and brown is 16 + 108 + 6 = 130.
  EXPECT_EQ(sgrParameters(0x6E, ColorDepth::xterm256), "0;38;5;227;48;5;130");
  // VGA and ANSI number red and blue the other way round, so background 1, blue, becomes 44.
  EXPECT_EQ(sgrParameters(0x1F, ColorDepth::ansi16), "0;97;44");
  // Bit 7 is blink and not a bright background: 0x8C is light red on black with a trailing 5.
  EXPECT_EQ(sgrParameters(0x8C, ColorDepth::ansi16), "0;91;40;5");
}

// Bit 3 gives intensity, bit 7 blink, and 0x01 underlines, so 0x09 is both bold and underlined.
// Only certain pairs are special: 0x70 is reverse and 0x00 hidden, but the blue background in 0x1F
// is ignored and leaves plain bold.
TEST(Palette, MonochromeDisplaysShowIntensityUnderlineReverseAndBlink) {
  struct Case {
    std::uint8_t attribute;
    const char* sgr;
  };
  const Case cases[] = {{0x07, "0"},     {0x0F, "0;1"}, {0x01, "0;4"},
                        {0x09, "0;1;4"}, {0x70, "0;7"}, {0xF0, "0;7;5"},
                        {0x00, "0;8"},   {0x87, "0;5"}, {0x1F, "0;1"}};
  for (const Case& c : cases) {
    // Widened to int, since a uint8_t would be printed as a character.
    EXPECT_EQ(sgrParameters(c.attribute, ColorDepth::monochrome), c.sgr) << int{c.attribute};
  }
}

TEST(Cp437, EveryCodeIsAPrintableGlyph) {
  // The counter is an int because an eight-bit one would wrap from 255 to 0 and never end the
  // loop.
  for (int code = 0; code < 256; ++code) {
    const char32_t cp = cp437ToUnicode(static_cast<std::uint8_t>(code));
    // Leaves out the C0 controls, DEL and the C1 controls, which a terminal could obey instead of
    // showing. Code 0x1B, for example, must come out as a left arrow and not as an escape.
    EXPECT_TRUE(cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) << code;
  }
  EXPECT_EQ(cp437ToUtf8(0xDB), "\u2588");
  EXPECT_EQ(cp437ToUtf8(0x89), "\u00eb");
  EXPECT_EQ(cp437ToUtf8(0xC9), "\u2554");
  EXPECT_EQ(cp437ToUtf8(0x1B), "\u2190");
}

}  // namespace
}  // namespace intro
