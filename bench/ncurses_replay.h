#pragma once
// The peer the renderer is measured against: the same frames drawn through ncurses
// (wide-character build) into a packet pipe, one doupdate per frame, each cell with the
// colours the palette gives its attribute.

#include <string>
#include <vector>

#include "intro_frames.h"
#include "packet_pipe.h"

namespace intro::bench {

enum class PeerColours {
  ansi16,     // TERM=xterm-256color, colour pairs of the sixteen ANSI colours
  truecolor,  // a direct-colour entry (xterm-256color plus RGB, SGR 38;2 / 48;2)
};

struct PeerRun {
  WriteCount setUp;                // newterm and its options, before the first frame
  std::vector<WriteCount> frames;  // one per frame
  std::string note;                // why the run could not be made, when it could not
};

// Must run before any other ncurses call: points ncurses at a private terminfo
// directory holding the direct-colour entry, compiled there with tic.
void prepareNcursesTerminfo();

PeerRun replayThroughNcurses(const std::vector<IntroFrame>& frames, PeerColours colours);

}  // namespace intro::bench
