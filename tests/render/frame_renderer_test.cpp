// The renderer's bytes checked two ways: exact sequences for the rules that decide the
// byte count, and a terminal interpreter that must end up showing exactly the model's
// screen after every frame of random screen sequences.

#include "render/frame_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "render/cp437.h"
#include "render/cursor_moves.h"
#include "render/palette.h"
#include "render/pen.h"
#include "support/screen_script.h"
#include "support/vt_interpreter.h"

namespace intro {
namespace {

using testing::ScreenScript;
using testing::VtCell;
using testing::VtInterpreter;
using testing::VtPen;

// The order matters to the random-frame test, which draws an index from 0 to 4: it reaches every
// depth up to xterm256, while truecolor at index 5 is covered by the pen tests.
constexpr std::array<ColorDepth, 6> kDepths{ColorDepth::none,     ColorDepth::monochrome,
                                            ColorDepth::ansi8,    ColorDepth::ansi16,
                                            ColorDepth::xterm256, ColorDepth::truecolor};

// The pen an attribute shows in, as the interpreter reads the palette's full SGR.
VtPen interpretedPen(std::uint8_t attribute, ColorDepth depth) {
  // One cell is enough, because only the pen left by the sequence is read and nothing is printed.
  VtInterpreter vt(1, 1, true);
  EXPECT_EQ(vt.feed("\x1b[" + sgrParameters(attribute, depth) + "m"), "");
  return vt.pen();
}

// The expected bytes are the shortest choice among relative moves, absolute ones and CUP, with a
// parameter of 1 left out. From 3,9 to 4,10 the pair B and C costs 6 bytes against 7 for CUP. From
// 3,69 to 10,60 seven rows down and nine columns left would cost 4 + 4 bytes, the same as CUP's 8,
// and the single sequence is expected.
TEST(CursorMoves, ShortestMoveWithoutLineFeeds) {
  struct Case {
    CursorState from;
    int row, column;
    const char* bytes;
  };
  const Case cases[] = {
      {CursorState::unknown(), 1, 1, "\x1b[H"},
      {CursorState::unknown(), 5, 1, "\x1b[5H"},
      {CursorState::unknown(), 1, 7, "\x1b[;7H"},
      {CursorState::unknown(), 12, 40, "\x1b[12;40H"},
      {CursorState::at(3, 3), 3, 3, ""},
      {CursorState::at(3, 3), 3, 4, "\x1b[C"},
      {CursorState::at(3, 3), 3, 60, "\x1b[57C"},
      {CursorState::at(3, 60), 3, 58, "\x1b[2D"},
      {CursorState::at(3, 60), 3, 2, "\x1b[2G"},
      {CursorState::at(3, 60), 3, 1, "\x1b[G"},
      {CursorState::at(3, 9), 4, 9, "\x1b[B"},
      {CursorState::at(20, 9), 4, 9, "\x1b[4d"},
      {CursorState::at(3, 9), 1, 9, "\x1b[d"},
      {CursorState::at(3, 9), 4, 10, "\x1b[B\x1b[C"},
      {CursorState::at(3, 69), 4, 16, "\x1b[4;16H"},  // a tie goes to CUP
      {CursorState::at(3, 69), 10, 60, "\x1b[10;60H"},
  };
  for (const Case& c : cases) {
    std::string out;
    const int n = moveCursor(c.from, c.row, c.column, &out);
    EXPECT_EQ(out, c.bytes) << c.row << "," << c.column;
    // The return value must be the number of bytes appended; `out` starts empty for each case, so
    // its size is that number.
    EXPECT_EQ(n, static_cast<int>(out.size()));
  }
}

TEST(Pen, FromAnUnknownStateAnAttributeIsAResetAndItsSelection) {
  struct Case {
    std::uint8_t attribute;
    ColorDepth depth;
    const char* bytes;
  };
  // An attribute holds the foreground in its low four bits, the background in bits 4 to 6 and
  // blinking in bit 7. The PC numbers blue 1 and red 4 where the terminal has them the other way
  // round, so 0x1F gives 97;44 and 0x4E gives 93;41. 0x8C is light red on black with blinking,
  // hence the 5 at the end. When nothing remains to select after the reset, the 0 is dropped as
  // well and `\x1b[m` is left.
  const Case cases[] = {
      {0x07, ColorDepth::ansi16, "\x1b[0;37;40m"},
      {0x1F, ColorDepth::ansi16, "\x1b[0;97;44m"},
      {0x08, ColorDepth::ansi16, "\x1b[0;90;40m"},
      {0x4E, ColorDepth::ansi16, "\x1b[0;93;41m"},
      {0x6E, ColorDepth::ansi16, "\x1b[0;93;43m"},  // brown is the terminal's yellow
      {0x8C, ColorDepth::ansi16, "\x1b[0;91;40;5m"},
      {0xF1, ColorDepth::ansi16, "\x1b[0;34;47;5m"},
      {0x1F, ColorDepth::xterm256, "\x1b[0;38;5;231;48;5;19m"},
      {0x6E, ColorDepth::xterm256, "\x1b[0;38;5;227;48;5;130m"},
      {0x1F, ColorDepth::truecolor, "\x1b[0;38;2;255;255;255;48;2;0;0;170m"},
      {0x6E, ColorDepth::truecolor, "\x1b[0;38;2;255;255;85;48;2;170;85;0m"},
      {0x07, ColorDepth::monochrome, "\x1b[m"},
      {0x0F, ColorDepth::monochrome, "\x1b[0;1m"},
      {0x01, ColorDepth::monochrome, "\x1b[0;4m"},
      {0x70, ColorDepth::monochrome, "\x1b[0;7m"},
      {0xF0, ColorDepth::monochrome, "\x1b[0;5;7m"},
      {0x00, ColorDepth::monochrome, "\x1b[0;8m"},
      {0x1F, ColorDepth::none, "\x1b[m"},
      {0x9F, ColorDepth::none, "\x1b[0;5m"},
  };
  for (const Case& c : cases) {
    std::string out;
    const int n = changePen(std::nullopt, penFor(c.attribute, c.depth), &out);
    EXPECT_EQ(out, c.bytes) << int{c.attribute} << " depth " << int(c.depth);
    EXPECT_EQ(n, static_cast<int>(out.size()));
  }
}

// The palette's full selection (as screenshots write it) and the pen agree on every
// attribute at every depth.
TEST(Pen, EveryAttributeShowsAsThePaletteSays) {
  for (ColorDepth depth : kDepths) {
    for (int a = 0; a < 256; ++a) {
      const auto attribute = static_cast<std::uint8_t>(a);
      // A fresh interpreter for each attribute keeps a pen set by the previous one from hiding a
      // parameter that was not sent.
      VtInterpreter vt(1, 1, true);
      std::string bytes;
      changePen(std::nullopt, penFor(attribute, depth), &bytes);
      ASSERT_EQ(vt.feed(bytes), "");
      EXPECT_EQ(vt.pen(), interpretedPen(attribute, depth)) << a << " depth " << int(depth);
    }
  }
}

TEST(Pen, ChangesAreExactAndNeverLongerThanAFullSelection) {
  for (ColorDepth depth : kDepths) {
    // A step of 3 gives 86 starting attributes. It still meets every foreground and every high
    // digit, though not every pair of them, and each start is tried with all 256 targets.
    for (int from = 0; from < 256; from += 3) {
      for (int to = 0; to < 256; ++to) {
        const auto a = static_cast<std::uint8_t>(from), b = static_cast<std::uint8_t>(to);
        VtInterpreter vt(1, 1, true);
        // The terminal is first brought to `a` by the palette's full selection, so the change that
        // follows works on a real earlier state and must undo whatever `b` lacks.
        ASSERT_EQ(vt.feed("\x1b[" + sgrParameters(a, depth) + "m"), "");
        std::string bytes;
        const int n = changePen(penFor(a, depth), penFor(b, depth), &bytes);
        ASSERT_EQ(vt.feed(bytes), "");
        EXPECT_EQ(vt.pen(), interpretedPen(b, depth)) << from << "->" << to;
        EXPECT_EQ(n, static_cast<int>(bytes.size()));
        // The 3 bytes are ESC, `[` and `m`, which sgrParameters leaves out. Switching single
        // properties is therefore only allowed where it costs no more than selecting everything
        // again.
        EXPECT_LE(bytes.size(), sgrParameters(b, depth).size() + 3);
      }
    }
  }
}

TEST(Pen, OnlyWhatDiffersIsSent) {
  struct Case {
    std::uint8_t from, to;
    ColorDepth depth;
    const char* bytes;
  };
  // Switching off is a matter of cost. From bright to normal in monochrome, `\x1b[m` takes 3 bytes
  // and `\x1b[22m` takes 5, so the reset wins. From 0x8F to 0x0F in 16 colours a reset would have
  // to select both colours again, so `\x1b[25m` wins.
  const Case cases[] = {
      {0x1F, 0x4F, ColorDepth::ansi16, "\x1b[41m"},
      {0x6E, 0x6F, ColorDepth::ansi16, "\x1b[97m"},
      {0x6E, 0x6F, ColorDepth::truecolor, "\x1b[38;2;255;255;255m"},
      {0x0F, 0x07, ColorDepth::monochrome, "\x1b[m"},
      {0x0F, 0x87, ColorDepth::monochrome, "\x1b[0;5m"},
      {0x01, 0x70, ColorDepth::monochrome, "\x1b[0;7m"},
      {0x8F, 0x0F, ColorDepth::ansi16, "\x1b[25m"},
      {0x6E, 0x6E, ColorDepth::truecolor, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    changePen(penFor(c.from, c.depth), penFor(c.to, c.depth), &out);
    EXPECT_EQ(out, c.bytes) << int{c.from} << "->" << int{c.to};
  }
  // A known default pen still needs the reset when the terminal's state is unknown; an empty
  // answer would leave an earlier colour in force.
  std::string reset;
  changePen(std::nullopt, Pen{}, &reset);
  EXPECT_EQ(reset, "\x1b[m");
  // Spaces only need the background: the foreground stays as it is.
  const Pen whiteOnBrown = penFor(0x6F, ColorDepth::ansi16);
  // 0x6F and 0x6E share background 6, so the pen comes back unchanged and nothing would be sent.
  // 0x1E has background 1, so the background may change, but the white foreground stays.
  EXPECT_EQ(penForBlanks(whiteOnBrown, penFor(0x6E, ColorDepth::ansi16).background), whiteOnBrown);
  EXPECT_EQ(penForBlanks(whiteOnBrown, penFor(0x1E, ColorDepth::ansi16).background).foreground,
            whiteOnBrown.foreground);
}

TextScreen textScreen() {
  TextScreen screen;
  screen.setScreenMode(0, 0, 0);
  return screen;
}

// Strips the synchronized-update pair from a frame so that a test can compare the drawing alone. A
// frame that does not open with the pair, such as an empty one, comes back as it is. Only the
// opening is compared; the closing is cut off by its length.
std::string unwrap(const std::string& frame) {
  const std::string begin = "\x1b[?2026h", end = "\x1b[?2026l";
  if (frame.rfind(begin, 0) != 0 || frame.size() < begin.size() + end.size()) return frame;
  return frame.substr(begin.size(), frame.size() - begin.size() - end.size());
}

TEST(FrameRenderer, WritesOnlyWhatLooksDifferent) {
  TextScreen screen = textScreen();
  FrameRenderer renderer(TerminalCaps{.depth = ColorDepth::ansi16});
  // Cleared in the screen's background, after which nothing is left to write.
  EXPECT_EQ(renderer.render(screen), "\x1b[?2026h\x1b[0;40m\x1b[2J\x1b[?2026l");
  // The renderer remembers what the terminal shows, so an unchanged screen costs no bytes at all,
  // not even the synchronized-update pair.
  EXPECT_EQ(renderer.render(screen), "");

  screen.setColors(14, 1);
  screen.locate(3, 10);
  screen.printText("Hi");
  // The clear left the pen on background 40 with the default foreground, so both colours are
  // selected here, without another reset.
  EXPECT_EQ(unwrap(renderer.render(screen)), "\x1b[3;10H\x1b[93;44mHi");
  screen.printText("\x07");
  // A bell changes no cell, yet the frame is not empty: the bell has to reach the terminal, and it
  // travels inside the pair like any other output.
  EXPECT_EQ(renderer.render(screen), "\x1b[?2026h\a\x1b[?2026l");

  // A blank that changes only its foreground looks the same.
  screen.setColors(12, 0);
  screen.locate(10, 1);
  screen.printText(std::string(80, ' '));
  // The attributes of row 10 did change, from 0x07 to 0x0C, and the screen's cursor moved on.
  // Neither can be seen in a blank on black, so neither may cause output.
  EXPECT_EQ(renderer.render(screen), "");
}

TEST(FrameRenderer, RunsOfBlanksAreErasedWhereTheTerminalErasesInColour) {
  struct Case {
    const char* name;
    bool backColorErase;
    const char* bytes;
  };
  // `\x1b[30X` replaces 30 spaces with 5 bytes, but without back-colour erase the erased cells
  // would not turn red, so the spaces are written out. In both cases only 41 is selected: the new
  // foreground 0 is not sent, as blanks do not show it.
  const Case cases[] = {
      {"back-colour erase", true, "\x1b[5;3H\x1b[41m\x1b[30X"},
      {"no back-colour erase", false, "\x1b[5;3H\x1b[41m                              "},
  };
  for (const Case& c : cases) {
    TextScreen screen = textScreen();
    FrameRenderer renderer(TerminalCaps{.depth = ColorDepth::ansi16,
                                        .synchronizedUpdate = false,
                                        .backColorErase = c.backColorErase});
    // The first frame takes care of the clear, so that the next one holds just the 30 blanks.
    renderer.render(screen);
    screen.setColors(0, 4);
    screen.locate(5, 3);
    screen.printText(std::string(30, ' '));
    EXPECT_EQ(renderer.render(screen), c.bytes) << c.name;
  }
}

TEST(FrameRenderer, ShortGapsAreRewrittenAndColoursWrittenTogether) {
  TextScreen screen = textScreen();
  FrameRenderer renderer(TerminalCaps{.depth = ColorDepth::ansi16, .synchronizedUpdate = false});
  renderer.render(screen);
  screen.locate(2, 1);
  screen.printText("ab  cd");  // the two blanks are unchanged but cheaper to write than skip
  screen.setColors(15, 1);
  screen.locate(3, 1);
  screen.printText("X");
  screen.setColors(7, 0);
  screen.locate(4, 1);
  screen.printText("ef");
  // Row 4 comes before row 3 because it shares row 2's pen. In row order the renderer would have
  // to go back to grey on black after the X, 8 more bytes for `\x1b[37;40m`. The gap in row 2
  // costs two spaces, where `\x1b[2C` would take 4 bytes.
  EXPECT_EQ(renderer.render(screen), "\x1b[2H\x1b[37mab  cd\x1b[4Hef\x1b[3H\x1b[97;44mX");
}

TEST(FrameRenderer, FirstFrameIsClearedInItsCommonestBackgroundOnlyWhereThatIsSafe) {
  struct Case {
    const char* name;
    TerminalCaps caps;
    const char* start;
  };
  // Clearing in a colour needs a terminal that erases in the current background and has exactly
  // the screen's size. At 30 rows by 100 columns the blue would also fill rows 26 to 30 and
  // columns 81 to 100, which are not part of the screen, so the clear is done after a plain reset.
  const Case cases[] = {
      {"exact size", TerminalCaps{.depth = ColorDepth::ansi16, .synchronizedUpdate = false},
       "\x1b[0;44m\x1b[2J"},
      {"no back-colour erase",
       TerminalCaps{
           .depth = ColorDepth::ansi16, .synchronizedUpdate = false, .backColorErase = false},
       "\x1b[m\x1b[2J"},
      {"larger terminal",
       TerminalCaps{
           .depth = ColorDepth::ansi16, .rows = 30, .columns = 100, .synchronizedUpdate = false},
       "\x1b[m\x1b[2J"},
  };
  for (const Case& c : cases) {
    TextScreen screen = textScreen();
    screen.setColors(7, 1);
    // 1200 of the 2000 cells become blue, which makes blue the commonest background against 800
    // black cells.
    screen.printText(std::string(1200, ' '));
    FrameRenderer renderer(c.caps);
    // `rfind` from position 0 matches only at the very start, so this compares the beginning of
    // the frame and leaves the rest open.
    EXPECT_EQ(renderer.render(screen).rfind(c.start, 0), 0u) << c.name;
  }
}

TEST(FrameRenderer, ClipsToASmallTerminalAndShowsGraphicsModesBlank) {
  TextScreen screen = textScreen();
  screen.locate(1, 1);
  screen.printText(std::string(80, 'x'));
  FrameRenderer renderer(TerminalCaps{
      .depth = ColorDepth::ansi16, .rows = 10, .columns = 40, .synchronizedUpdate = false});
  VtInterpreter vt(10, 40, true);
  const std::string bytes = renderer.render(screen);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 'x'), 40);
  ASSERT_EQ(vt.feed(bytes), "");
  // Row 1 is full of x at this point, so the checks below also prove that changing to a graphics
  // mode removes the text shown before.
  screen.setScreenMode(12);
  ASSERT_EQ(vt.feed(renderer.render(screen)), "");
  for (int c = 1; c <= 40; ++c) {
    EXPECT_EQ(testing::visibleLook(vt.cell(1, c)).pen.background, "ansi 0") << c;
    EXPECT_EQ(vt.cell(1, c).character, U' ') << c;
  }
}

constexpr std::array<TerminalControls, 3> kControls{
    TerminalControls::xterm, TerminalControls::vt220, TerminalControls::vt100};

// The first control sequence in `bytes` that a terminal with `controls` does not know, or
// "" when it knows them all.
std::string unknownSequence(const std::string& bytes, TerminalControls controls) {
  if (controls == TerminalControls::xterm) return "";
  const bool vt220 = controls == TerminalControls::vt220;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') continue;
    // The search for the final byte, 0x40 to 0x7E, starts after ESC and `[`, because `[` is 0x5B
    // and would itself count as an end.
    std::size_t end = i + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
    const std::string sequence = bytes.substr(i, end - i + 1);
    // Three bytes are not parameters: ESC, `[` and the final one.
    const std::string parameters = sequence.substr(2, sequence.size() - 3);
    const char final = sequence.back();
    bool known = bytes[i + 1] == '[' && parameters.find('?') == std::string::npos;
    if (final == 'm') {
      std::size_t from = 0;
      // The `<=` lets an empty list through once, so that `\x1b[m` is checked as one empty
      // parameter, which means 0. For "0;1" the parts start at 0 and 2, and the next start, 4,
      // ends the loop. Colour parameters such as 37 are in neither list and fail.
      while (known && from <= parameters.size()) {
        const std::size_t to = std::min(parameters.find(';', from), parameters.size());
        const std::string p = parameters.substr(from, to - from);
        const bool vt100Sgr = p.empty() || p == "0" || p == "1" || p == "4" || p == "5" || p == "7";
        known = vt100Sgr || (vt220 && (p == "22" || p == "24" || p == "25" || p == "27"));
        from = to + 1;
      }
    } else if (final == 'J') {
      known = known && parameters == "2";
    } else if (final == 'X') {
      known = known && vt220;
    } else {
      // Only CUP and the four relative moves are left. The column and row moves G and d count as
      // unknown, so the renderer has to do without them here.
      known = known && std::string_view("HABCD").find(final) != std::string_view::npos;
    }
    // ESC is dropped so that a failure message stays readable.
    if (!known) return sequence.substr(1);
    i = end;
  }
  return "";
}

TEST(FrameRenderer, ADecTerminalGetsOnlyTheSequencesOfItsManual) {
  TextScreen screen = textScreen();
  for (int a = 0; a < 256; ++a) {
    // Takes attribute `a` apart into the arguments that produce it: bit 7 becomes 16 added to the
    // foreground. 0x9F, for example, is foreground 31 on background 1.
    screen.setColors((a & 0x0F) | ((a & 0x80) != 0 ? 16 : 0), (a >> 4) & 0x07);
    // The 256 attributes fill rows 1 to 3 and the first 16 columns of row 4.
    screen.locate(a / 80 + 1, a % 80 + 1);
    screen.printText(a % 3 == 0 ? " " : "X");
  }
  screen.locate(20, 70);
  screen.printText("          ");
  for (const TerminalControls controls : kControls) {
    TerminalCaps caps;
    caps.depth = ColorDepth::monochrome;
    caps.controls = controls;
    FrameRenderer renderer(caps);
    const std::string first = renderer.render(screen);
    screen.locate(3, 1);
    screen.setColors(7, 0);
    screen.printText("a changed row, moved along    and erased                ");
    const std::string second = renderer.render(screen);
    const char* name = controls == TerminalControls::xterm   ? "xterm"
                       : controls == TerminalControls::vt220 ? "vt220"
                                                             : "vt100";
    EXPECT_EQ(unknownSequence(first + second, controls), "") << name;
    const bool xterm = controls == TerminalControls::xterm;
    EXPECT_EQ(first.find("\x1b[?2026h") == 0, xterm) << name;
  }
  // The scanner itself: what each terminal would refuse.
  EXPECT_EQ(unknownSequence("\x1b[4X", TerminalControls::vt100), "[4X");
  EXPECT_EQ(unknownSequence("\x1b[4X\x1b[22m", TerminalControls::vt220), "");
  EXPECT_EQ(unknownSequence("\x1b[0;1m\x1b[22m", TerminalControls::vt100), "[22m");
  EXPECT_EQ(unknownSequence("\x1b[5G", TerminalControls::vt220), "[5G");
  EXPECT_EQ(unknownSequence("\x1b[?25l", TerminalControls::vt220), "[?25l");
}

TEST(FrameRenderer, EveryFrameReproducesTheScreenOnAnInterpretingTerminal) {
  // The pens are worked out once, since the loops below look one up for every compared cell of
  // 2000 frames.
  std::array<std::array<VtPen, 256>, kDepths.size()> pens;
  for (std::size_t d = 0; d < kDepths.size(); ++d) {
    for (int a = 0; a < 256; ++a)
      pens[d][a] = interpretedPen(static_cast<std::uint8_t>(a), kDepths[d]);
  }
  for (unsigned seed = 1; seed <= 250; ++seed) {
    ScreenScript script(seed);
    const std::size_t d = static_cast<std::size_t>(script.pick(0, 4));
    // After the size come synchronizedUpdate and backColorErase, in that order.
    TerminalCaps caps{kDepths[d], 25, 80, script.pick(0, 1) == 1, script.pick(0, 3) != 0};
    // Some terminals get a size of their own, smaller or larger than 25 by 80, to bring in
    // clipping and the plain clear.
    if (script.pick(0, 3) == 0) {
      caps.rows = script.pick(5, 30);
      caps.columns = script.pick(20, 100);
    }
    // A DEC terminal is drawn without colour, as the environment rules choose.
    const bool colourless = kDepths[d] == ColorDepth::none || kDepths[d] == ColorDepth::monochrome;
    if (colourless) caps.controls = kControls[static_cast<std::size_t>(script.pick(0, 2))];
    FrameRenderer renderer(caps);
    // The interpreter must have the size and erasing behaviour the renderer was told; otherwise it
    // would show something else even for correct bytes.
    VtInterpreter vt(caps.rows, caps.columns, caps.backColorErase);
    TextScreen screen = textScreen();
    for (int frame = 0; frame < 8; ++frame) {
      for (int n = script.pick(1, 40); n > 0; --n) script.step(screen);
      // The interpreter keeps its contents here, so a renderer that starts over must still arrive
      // at the right picture on a terminal that is not empty.
      if (script.pick(0, 15) == 0) renderer.invalidate();
      const std::string bytes = renderer.render(screen);
      ASSERT_EQ(vt.feed(bytes), "") << "seed " << seed << " frame " << frame;
      ASSERT_EQ(unknownSequence(bytes, caps.controls), "") << "seed " << seed;
      ASSERT_EQ(vt.syncDepth(), 0);
      // Both counts run over the whole sequence, as neither object is replaced between frames.
      ASSERT_EQ(vt.bells(), static_cast<int>(screen.bellCount()));
      // A text screen may be narrower than 80 columns, and only its own columns are compared; a
      // graphics mode is checked over 80.
      const int columns = screen.mode().isText() ? screen.columns() : 80;
      for (int r = 1; r <= std::min(caps.rows, 25); ++r) {
        for (int c = 1; c <= std::min(caps.columns, columns); ++c) {
          const ScreenCell cell = visibleCell(screen, r, c);
          // Both sides pass through visibleLook because the renderer may leave a blank with
          // another foreground than its attribute has.
          const VtCell want =
              testing::visibleLook({cp437ToUnicode(cell.character), pens[d][cell.attribute]});
          const VtCell got = testing::visibleLook(vt.cell(r, c));
          ASSERT_EQ(got, want) << "seed " << seed << " frame " << frame << " at " << r << "," << c
                               << ": " << testing::describe(got) << " instead of "
                               << testing::describe(want);
        }
      }
      ASSERT_EQ(renderer.render(screen), "")
          << "seed " << seed << ": a second render changes nothing";
    }
  }
}

}  // namespace
}  // namespace intro
