/*
 * Compares the exact bytes for taking a terminal over, giving it back and leaving its alternate
 * screen for a while, for three sets of terminal controls.
 */
#include "render/terminal_controls.h"

#include <gtest/gtest.h>

namespace intro {
namespace {

// The bytes each kind of terminal is taken over and given back with, written out as a
// terminal's manual would list them.
TEST(TerminalControls, EnterAndRestoreSequencesPerKindOfTerminal) {
  struct Row {
    const char* name;
    TerminalControls controls;
    const char* enter;
    const char* restore;
  };
  // Only xterm gets the alternate screen (?1049) and the end of synchronized output (?2026); vt100
  // also lacks cursor hiding (?25). The xterm restore leaves the alternate screen last, so its
  // clear does not touch the normal one.
  const Row rows[] = {
      {"xterm", TerminalControls::xterm, "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J",
       "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[H\x1b[2J\x1b[?25h\x1b[?1049l"},
      {"vt220", TerminalControls::vt220, "\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J",
       "\x1b[0m\x1b[?7h\x1b[H\x1b[2J\x1b[?25h"},
      {"vt100", TerminalControls::vt100, "\x1b[?7l\x1b[0m\x1b[H\x1b[2J",
       "\x1b[0m\x1b[?7h\x1b[H\x1b[2J"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(enterSequence(row.controls), row.enter);
    EXPECT_EQ(restoreSequence(row.controls), row.restore);
  }
}

TEST(TerminalControls, NormalScreenOnlyWhereThereIsAnAlternateOne) {
  // The two strings mirror each other: autowrap comes on after leaving the alternate screen and
  // goes off before returning to it.
  EXPECT_EQ(toNormalScreenSequence(TerminalControls::xterm), "\x1b[?1049l\x1b[?7h");
  EXPECT_EQ(backFromNormalScreenSequence(TerminalControls::xterm), "\x1b[?7l\x1b[?1049h");
  for (TerminalControls dec : {TerminalControls::vt220, TerminalControls::vt100}) {
    EXPECT_EQ(toNormalScreenSequence(dec), "");
    EXPECT_EQ(backFromNormalScreenSequence(dec), "");
  }
}

}  // namespace
}  // namespace intro
