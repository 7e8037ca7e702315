#include "host/terminfo.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "render/terminal_controls.h"
#include "setup/environment.h"
#include "support/skips.h"

namespace intro {
namespace {

// Why a terminal the database holds has no entry here: a build without libtinfo reads
// none, and Debian's ncurses-term brings most of those of the terminals people use.
std::pair<const char*, std::string> whyNoEntry(const std::string& term) {
  if (!INTRO_HAS_TERMINFO) return {"libncurses-dev", "built without libtinfo"};
  return {"ncurses-term", "no terminfo entry for " + term};
}

// The terminals people use, against the system's own terminfo database (Debian's
// ncurses-base and ncurses-term): what the intro draws with on each. A name without an
// entry is told by its name.
TEST(Terminfo, WhatTheTerminalsPeopleUseDeclare) {
  using enum ColorDepth;
  struct Row {
    const char* term;
    bool entry;        // the database has one
    ColorDepth depth;  // monochrome: no colours at all
    bool alternateScreen;
    bool backColorErase;
    bool eraseCharacters;  // ECH
    bool absoluteMoves;    // CHA and VPA
    bool renditionOff;     // SGR 22 to 27
    bool cursorVisibility;
  };
  const Row rows[] = {
      {"xterm", true, xterm256, true, true, true, true, true, true},
      {"xterm-256color", true, xterm256, true, true, true, true, true, true},
      {"xterm-direct", true, truecolor, true, true, true, true, true, true},
      {"screen", true, ansi8, true, false, false, true, true, true},
      {"screen-256color", true, xterm256, true, false, false, true, true, true},
      {"tmux-256color", true, xterm256, true, true, true, true, true, true},
      {"kitty", true, xterm256, true, false, true, true, true, true},
      {"alacritty", true, xterm256, true, true, true, true, true, true},
      {"st-256color", true, xterm256, true, true, true, true, true, true},
      {"rxvt-unicode-256color", true, xterm256, true, true, true, true, true, true},
      {"putty-256color", true, xterm256, true, true, true, true, true, true},
      {"putty", true, xterm256, true, true, true, true, true, true},
      {"konsole-256color", true, xterm256, true, true, true, true, true, true},
      {"linux", true, ansi16, false, true, true, true, true, true},
      {"ansi", true, ansi8, false, false, true, true, false, false},
      {"vt100", true, monochrome, false, false, false, false, false, false},
      {"vt220", true, monochrome, false, false, true, false, true, true},
      // Debian 12 has no entries for these: today's rules by the name.
      {"foot", false, xterm256, true, true, true, true, true, true},
      {"xterm-kitty", false, xterm256, true, true, true, true, true, true},
      {"wezterm", false, xterm256, true, true, true, true, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.term);
    const std::optional<TerminfoEntry> entry = readTerminfo(row.term);
    if (row.entry && !entry) {
      const auto [package, why] = whyNoEntry(row.term);
      INTRO_SKIP_WITHOUT(package, why);
    }
    EXPECT_EQ(entry.has_value(), row.entry);
    const TerminalProfile profile = terminalProfile(std::string(row.term), entry);
    EXPECT_TRUE(profile.canDraw);
    const EnvLookup noColorterm = [](std::string_view) { return std::optional<std::string>(); };
    EXPECT_EQ(chooseColorDepth(std::nullopt, noColorterm, profile), row.depth);
    const TerminalControls& c = profile.controls;
    EXPECT_EQ(c.alternateScreen, row.alternateScreen);
    EXPECT_EQ(c.synchronizedUpdate, row.alternateScreen);
    EXPECT_EQ(profile.backColorErase, row.backColorErase);
    EXPECT_EQ(c.eraseCharacters, row.eraseCharacters);
    EXPECT_EQ(c.absoluteMoves, row.absoluteMoves);
    EXPECT_EQ(c.renditionOff, row.renditionOff);
    EXPECT_EQ(c.cursorVisibility, row.cursorVisibility);
  }
}

// How each switches to its line-drawing set, for a locale without lines of its own.
TEST(Terminfo, TheLineDrawingSetsOfTheEntries) {
  struct Row {
    const char* term;
    const char* on;
    const char* off;
    const char* ready;
  };
  const Row rows[] = {
      {"xterm-256color", "\x1b(0", "\x1b(B", ""},
      {"screen", "\x0e", "\x0f", "\x1b(B\x1b)0"},
      {"linux", "\x0e", "\x0f", "\x1b)0"},
      {"vt100", "\x0e", "\x0f", "\x1b(B\x1b)0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.term);
    const std::optional<TerminfoEntry> entry = readTerminfo(row.term);
    if (!entry) {
      const auto [package, why] = whyNoEntry(row.term);
      INTRO_SKIP_WITHOUT(package, why);
    }
    const LineDrawing lines = terminalProfile(std::string(row.term), entry).lineDrawing;
    EXPECT_EQ(lines.on, row.on);
    EXPECT_EQ(lines.off, row.off);
    EXPECT_EQ(lines.ready, row.ready);
    EXPECT_NE(lines.pairs.find("qq"), std::string::npos) << "the horizontal line";
  }
}

TEST(Terminfo, TerminalsThatCannotBeDrawnOn) {
  for (const char* term : {"dumb", "vt52"}) {
    SCOPED_TRACE(term);
    const std::optional<TerminfoEntry> entry = readTerminfo(term);
    if (!entry) {
      const auto [package, why] = whyNoEntry(term);
      INTRO_SKIP_WITHOUT(package, why);
    }
    EXPECT_FALSE(terminalProfile(std::string(term), entry).canDraw);
  }
}

TEST(Terminfo, ANameWithoutAnEntryOrWithAPathHasNone) {
  EXPECT_FALSE(readTerminfo("no-such-terminal-anywhere"));
  EXPECT_FALSE(readTerminfo(""));
  EXPECT_FALSE(readTerminfo("../../etc/passwd"));
}

}  // namespace
}  // namespace intro
