/*
 * Draws the frames through ncurses into a packet pipe and counts what each update sends.
 * prepareNcursesTerminfo comes first, since the 24-bit replay looks up the entry it compiles. Each
 * replay then opens its own screen, pipe and colour pairs, redraws every cell of every frame and
 * leaves it to ncurses to work out what changed. Draining the pipe after each update keeps the
 * frames' counts apart.
 */
#include "ncurses_replay.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "render/cp437.h"
#include "render/frame_renderer.h"
#include "render/palette.h"

namespace intro::bench {
namespace {

// xterm's own 256-colour entry with 24-bit colour, the SGR written with semicolons like
// the renderer's; colours below 8 stay ANSI colours as in the usual direct-colour
// entries.
constexpr const char* kDirectEntry =
    "intro-direct|xterm-256color with 24-bit colour in SGR 38;2 and 48;2,\n"
    "\tcolors#0x1000000, pairs#0x10000, RGB,\n"
    "\tinitc@, ccc@, oc@,\n"
    "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;"
    "%p1%{255}%&%d%;m,\n"
    "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;"
    "%p1%{255}%&%d%;m,\n"
    "\tuse=xterm-256color,\n";

// The global below lives until the program exits, so the compiled entry stays available to every
// replay and is removed at the end. An empty path means no directory was made.
struct TerminfoDirectory {
  std::filesystem::path path;
  ~TerminfoDirectory() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};
TerminfoDirectory gTerminfo;

// The low three bits go through the ANSI numbering and the intensity bit adds 8, so colour 12
// becomes ansiColorNumber(4) + 8. In 24-bit colour the result is packed as 0xRRGGBB, which setaf
// and setab above take apart again.
int peerColour(int pcColour, PeerColours colours) {
  if (colours == PeerColours::ansi16) {
    return ansiColorNumber(pcColour & 7) + (pcColour >= 8 ? 8 : 0);
  }
  const Rgb c = vgaColor(pcColour);
  return (c.r << 16) | (c.g << 8) | c.b;
}

class Pairs {
 public:
  explicit Pairs(PeerColours colours) : colours_(colours) {}
  int of(std::uint8_t attribute) {
    const auto it = pairs_.find(attribute);
    if (it != pairs_.end()) return it->second;
    // Numbering starts at 1 because pair 0 is the terminal's default pair. The key is the whole
    // attribute, so two attributes that differ only in the blink bit get separate pairs of equal
    // colours.
    const int pair = static_cast<int>(pairs_.size()) + 1;
    init_extended_pair(pair, peerColour(attribute & 0x0F, colours_),
                       peerColour((attribute >> 4) & 0x07, colours_));
    pairs_.emplace(attribute, pair);
    return pair;
  }

 private:
  PeerColours colours_;
  std::map<std::uint8_t, int> pairs_;
};

void drawFrame(const TextScreen& screen, Pairs& pairs) {
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    for (int c = 1; c <= TextScreen::kMaxColumns; ++c) {
      const ScreenCell cell = visibleCell(screen, r, c);
      const wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.character)), 0};
      int pair = pairs.of(cell.attribute);
      cchar_t wide;
      // The pair travels as an int through the last argument, which ncurses then uses in place of
      // the short one before it.
      setcchar(&wide, text, (cell.attribute & 0x80) ? A_BLINK : A_NORMAL, 0, &pair);
      // The bottom-right cell reports the cursor falling off the window; it is stored.
      mvwadd_wch(stdscr, r - 1, c - 1, &wide);
    }
  }
}

}  // namespace

void prepareNcursesTerminfo() {
  char name[] = "/tmp/intro-bench-terminfo-XXXXXX";
  if (!::mkdtemp(name)) return;
  // Stored before tic runs, so the directory is cleaned up even when compiling fails.
  gTerminfo.path = name;
  const auto source = gTerminfo.path / "intro-direct.ti";
  // The temporary stream closes at the end of this statement, so the source is complete on disk
  // before tic reads it.
  std::ofstream(source) << kDirectEntry;
  const std::string command =
      "tic -x -o '" + gTerminfo.path.string() + "' '" + source.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return;
  ::setenv("TERMINFO", gTerminfo.path.c_str(), 1);
}

PeerRun replayThroughNcurses(const std::vector<IntroFrame>& frames, PeerColours colours) {
  PeerRun run;
  // Set before newterm so that ncurses writes the wide characters as UTF-8. The fixed size below
  // is needed because a socket has no window size to report.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  ::setenv("LINES", "25", 1);
  ::setenv("COLUMNS", "80", 1);
  PacketPipe pipe;
  std::FILE* out = ::fdopen(pipe.releaseWriteEnd(), "w");
  std::FILE* in = std::fopen("/dev/null", "r");
  const char* term = colours == PeerColours::truecolor ? "intro-direct" : "xterm-256color";
  SCREEN* screen = out && in ? newterm(term, out, in) : nullptr;
  if (!screen) {
    run.note = std::string("ncurses has no terminal entry ") + term;
  } else {
    start_color();
    // The renderer keeps the cursor hidden and never places it; ncurses need not either.
    leaveok(stdscr, TRUE);
    curs_set(0);
    // Takes the start-up bytes out of the pipe; otherwise they would count towards the first
    // frame.
    run.setUp = pipe.drain();
    Pairs pairs(colours);
    for (const IntroFrame& frame : frames) {
      drawFrame(frame.screen, pairs);
      wnoutrefresh(stdscr);
      doupdate();
      run.frames.push_back(pipe.drain());
    }
    // What endwin sends comes after the last drain and is counted nowhere. The screen is deleted
    // before the streams it uses are closed.
    endwin();
    delscreen(screen);
  }
  if (out) std::fclose(out);
  if (in) std::fclose(in);
  return run;
}

}  // namespace intro::bench
