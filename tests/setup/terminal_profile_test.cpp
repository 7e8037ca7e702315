/*
 * Checks how a terminfo entry and a terminal's name are combined into one TerminalProfile. The
 * main test starts each row from the same complete entry, changes one fact and compares the
 * resulting profile, so a row shows what that fact alone decides. Rows with a real terminal name
 * then show where the name overrules the entry. The remaining tests cover the line drawing
 * strings, the fallback to the name when either input is absent, and the demands on the table of
 * exceptions.
 */
#include "setup/terminal_profile.h"

#include <gtest/gtest.h>

namespace intro {
namespace {

// The baseline for the rows: under the neutral name "t" it yields xterm256, colour erase and the
// full xterm controls. Changing a value here shifts the expected result of every row that doesn't
// set that value itself.
TerminfoEntry xtermLike() {
  TerminfoEntry e;
  e.colors = 256;
  e.backColorErase = true;
  e.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
  e.eraseChars = "\x1b[%p1%dX";
  e.columnAddress = "\x1b[%i%p1%dG";
  e.rowAddress = "\x1b[%i%p1%dd";
  e.cursorInvisible = "\x1b[?25l";
  e.underlineOff = "\x1b[24m";
  e.enterCaMode = "\x1b[?1049h\x1b[22;0;0t";
  return e;
}

// One rule per row: what a fact of the entry makes of the profile.
TEST(TerminalProfile, EveryFactOfAnEntry) {
  using enum ColorDepth;
  struct Row {
    const char* name;
    const char* term;
    // A plain function pointer is enough because the lambdas in the table capture nothing; one
    // with a capture wouldn't convert.
    void (*change)(TerminfoEntry&);
    bool canDraw;
    bool hasColours;
    ColorDepth depth;
    bool bce;
    TerminalControls controls;
  };
  constexpr TerminalControls all = TerminalControls::xterm;
  // Copies the full set and clears the one flag the member pointer selects, so a row states just
  // what its change costs.
  const auto without = [](bool TerminalControls::*member) {
    TerminalControls c = TerminalControls::xterm;
    c.*member = false;
    return c;
  };
  // Two flags go together here: an entry whose enterCaMode lacks mode 1049 is expected to lose
  // synchronized updates along with the alternate screen.
  TerminalControls noAlternate = all;
  noAlternate.alternateScreen = false;
  noAlternate.synchronizedUpdate = false;
  // Colour counts map by range: 0x1000000 gives truecolor, 256 xterm256, 88 and 16 ansi16, and 8
  // ansi8. Under "The exceptions" the name wins instead: 8 colours become xterm256 for xterm and
  // putty and ansi16 for linux, but stay ansi8 for xterm-color, so a stock name has to match in
  // full.
  const Row rows[] = {
      {"as declared", "t", [](TerminfoEntry&) {}, true, true, xterm256, true, all},
      {"RGB", "t", [](TerminfoEntry& e) { e.directColour = true; }, true, true, truecolor, true,
       all},
      {"colors#16777216", "t", [](TerminfoEntry& e) { e.colors = 0x1000000; }, true, true,
       truecolor, true, all},
      {"colors#88", "t", [](TerminfoEntry& e) { e.colors = 88; }, true, true, ansi16, true, all},
      {"colors#16", "t", [](TerminfoEntry& e) { e.colors = 16; }, true, true, ansi16, true, all},
      {"colors#8", "t", [](TerminfoEntry& e) { e.colors = 8; }, true, true, ansi8, true, all},
      {"no colors", "t", [](TerminfoEntry& e) { e.colors.reset(); }, true, false, ansi8, true, all},
      {"no bce", "t", [](TerminfoEntry& e) { e.backColorErase = false; }, true, true, xterm256,
       false, all},
      {"no ech", "t", [](TerminfoEntry& e) { e.eraseChars.reset(); }, true, true, xterm256, true,
       without(&TerminalControls::eraseCharacters)},
      {"no vpa", "t", [](TerminfoEntry& e) { e.rowAddress.reset(); }, true, true, xterm256, true,
       without(&TerminalControls::absoluteMoves)},
      {"rmul is a reset", "t", [](TerminfoEntry& e) { e.underlineOff = "\x1b[m$<2>"; }, true, true,
       xterm256, true, without(&TerminalControls::renditionOff)},
      {"padded rmul", "t", [](TerminfoEntry& e) { e.underlineOff = "\x1b[24m$<2/>"; }, true, true,
       xterm256, true, all},
      {"no civis", "t", [](TerminfoEntry& e) { e.cursorInvisible.reset(); }, true, true, xterm256,
       true, without(&TerminalControls::cursorVisibility)},
      {"mode 47 only", "t",
       [](TerminfoEntry& e) {
         // The literal is split because a hex escape takes every hex digit that follows; "\x1b7"
         // in one piece would be a single escape, not ESC and a 7.
         e.enterCaMode =
             "\x1b"
             "7\x1b[?47h";
       },
       true, true, xterm256, true, noAlternate},
      {"no smcup", "t", [](TerminfoEntry& e) { e.enterCaMode.reset(); }, true, true, xterm256, true,
       noAlternate},
      {"cup of a vt52", "t", [](TerminfoEntry& e) { e.cursorAddress = "\x1bY%p1%' '%+%c"; }, false,
       true, xterm256, true, all},
      {"no cup", "t", [](TerminfoEntry& e) { e.cursorAddress.reset(); }, false, true, xterm256,
       true, all},
      // The exceptions.
      {"stock xterm", "xterm", [](TerminfoEntry& e) { e.colors = 8; }, true, true, xterm256, true,
       all},
      {"xterm-color is no stock xterm", "xterm-color", [](TerminfoEntry& e) { e.colors = 8; }, true,
       true, ansi8, true, all},
      {"stock putty", "putty", [](TerminfoEntry& e) { e.colors = 8; }, true, true, xterm256, true,
       all},
      {"Linux console", "linux", [](TerminfoEntry& e) { e.colors = 8; }, true, true, ansi16, true,
       all},
      {"Linux console, monochrome", "linux-m", [](TerminfoEntry& e) { e.colors.reset(); }, true,
       false, ansi16, true, all},
      {"tmux, on GNU screen's entry", "tmux-256color",
       [](TerminfoEntry& e) {
         // Under the name "t" these two changes would cost colour erase and eraseCharacters; the
         // row expects both to be kept for tmux.
         e.backColorErase = false;
         e.eraseChars.reset();
       },
       true, true, xterm256, true, all},
      {"Konsole's mode 47", "konsole-256color",
       [](TerminfoEntry& e) {
         // The same string as in "mode 47 only", which loses the alternate screen there and keeps
         // it under this name.
         e.enterCaMode =
             "\x1b"
             "7\x1b[?47h";
       },
       true, true, xterm256, true, all},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Built anew for each row, since change edits the entry in place and would otherwise carry
    // over into the next row.
    TerminfoEntry entry = xtermLike();
    row.change(entry);
    const TerminalProfile p = terminalProfile(std::string(row.term), entry);
    EXPECT_EQ(p.canDraw, row.canDraw);
    EXPECT_EQ(p.hasColours, row.hasColours);
    // Without colours the depth isn't compared, so the depths in the "no colors" and "Linux
    // console, monochrome" rows have no effect.
    if (p.hasColours) {
      EXPECT_EQ(p.depth, row.depth);
    }
    EXPECT_EQ(p.backColorErase, row.bce);
    EXPECT_EQ(p.controls, row.controls);
  }
}

// A terminfo string may carry padding such as $<2>, a delay and not text to send, so "\x1b(0$<2>"
// has to arrive in the profile as "\x1b(0".
TEST(TerminalProfile, TheLineDrawingSetWithoutItsDelays) {
  TerminfoEntry entry = xtermLike();
  entry.lineDrawingPairs = "``aaqqxx";
  entry.lineDrawingOn = "\x1b(0$<2>";
  entry.lineDrawingOff = "\x1b(B";
  EXPECT_EQ(terminalProfile(std::string("t"), entry).lineDrawing,
            (LineDrawing{"``aaqqxx", "\x1b(0", "\x1b(B", ""}));
  // The pairs and the off string are still there, but without a string to switch the set on the
  // profile must offer none.
  entry.lineDrawingOn.reset();
  EXPECT_TRUE(terminalProfile(std::string("t"), entry).lineDrawing.on.empty()) << "none";
  EXPECT_EQ(profileByName(std::string("xterm-kitty")).lineDrawing, decSpecialGraphics());
  EXPECT_TRUE(profileByName(std::string("dumb")).lineDrawing.on.empty());
}

// Both inputs are needed for the entry to count: a name without an entry gives the profile by
// name, and so does an entry without a name, whose contents are then ignored.
TEST(TerminalProfile, WithoutAnEntryTheNameDecides) {
  for (const char* term : {"xterm-kitty", "foot", "vt220", "dumb", "screen"}) {
    EXPECT_EQ(terminalProfile(std::string(term), std::nullopt), profileByName(std::string(term)))
        << term;
  }
  EXPECT_EQ(terminalProfile(std::nullopt, xtermLike()), profileByName(std::nullopt));
}

// Guards the exception table itself: a row needs a reason of more than 40 characters and at least
// one override, or it would do nothing.
TEST(TerminalProfile, EveryExceptionSaysWhy) {
  for (const EntryException& e : entryExceptions()) {
    EXPECT_GT(e.reason.size(), 40u) << e.term;
    EXPECT_TRUE(e.depth || e.alternateScreen || e.backColorErase || e.eraseCharacters) << e.term;
  }
}

}  // namespace
}  // namespace intro
