// Bytes and write calls that reach the terminal for the whole intro, first frame to
// hand-over: the program's own terminal display, ncurses drawing the same frames, and
// the floor computed for them; in 16 colours and in 24-bit colour, side by side.
//
//   terminal_bytes [--article R2.ASC] [--json FILE]
//
// Exit status 0 when every target holds: fewer bytes than ncurses, at most 1.1 times the
// floor, one write per frame; 1 otherwise.

#include <cstdio>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "byte_floor.h"
#include "intro_frames.h"
#include "ncurses_replay.h"
#include "packet_pipe.h"
#include "terminal/terminal.h"
#include "terminal/terminal_display.h"

namespace {

using namespace intro;
using namespace intro::bench;

struct OwnRun {
  WriteCount setUp;  // taking the terminal over
  std::vector<WriteCount> frames;
};

// Plays the frames through the real session and display. The pipe is declared first so that it
// outlives the session, which writes to its descriptor. The drain before the loop separates the
// take-over from the first frame, and each later drain takes one frame's output.
OwnRun renderOwn(const std::vector<IntroFrame>& frames, TerminalCaps caps) {
  OwnRun run;
  PacketPipe pipe;
  TerminalSession session(pipe.writeEnd());
  run.setUp = pipe.drain();
  TerminalDisplay display(session, caps);
  for (const IntroFrame& frame : frames) {
    display.present(frame.screen, frame.kind);
    run.frames.push_back(pipe.drain());
  }
  // As at the hand-over: the terminal stays as the last frame left it.
  session.release();
  // Whatever release writes is left in the pipe, so neither the set-up nor the frame counts
  // include it.
  return run;
}

WriteCount total(const std::vector<WriteCount>& counts) {
  WriteCount sum;
  for (const WriteCount& c : counts) sum += c;
  return sum;
}

// Converts before dividing, since whole-number division would turn 108 over 100 into 1. Callers
// keep b above zero where the ratio is to mean anything.
double ratio(std::size_t a, std::size_t b) {
  return static_cast<double>(a) / static_cast<double>(b);
}

// The typed zero makes the sum run in std::size_t; a plain 0 would add up in int.
std::size_t total(const std::vector<std::size_t>& counts) {
  return std::accumulate(counts.begin(), counts.end(), std::size_t{0});
}

// The synchronized-update brackets around each frame, which the floor leaves out.
constexpr std::size_t kFrameWrapper = 16;

// One colour setting measured three ways. The vectors run in parallel: index i is the same frame
// in own, floor and, when the replay worked, peer.
struct Comparison {
  std::string name;
  OwnRun own;
  PeerRun peer;
  std::vector<std::size_t> floor;
  bool wrapped = true;

  std::size_t ownBytes() const { return total(own.frames).bytes; }
  // Takes the brackets off so that the content can be set against the floor on equal terms: 10
  // frames of 5000 bytes in all leave 5000 - 160 = 4840. This assumes that each frame carried
  // them; the subtraction is unsigned, so the total must not be smaller than the brackets.
  std::size_t ownContent() const {
    return ownBytes() - (wrapped ? kFrameWrapper * own.frames.size() : 0);
  }
  // A frame that sent nothing passes, but one that sent anything must have done so in a single
  // write: 300 bytes in two writes fail.
  bool onePerFrame() const {
    for (const WriteCount& f : own.frames) {
      if (f.bytes > 0 && f.writes != 1) return false;
    }
    return true;
  }
  // The brackets stay in here, so they use up part of the 1.1 allowance. With a floor of 1000
  // bytes, 1090 pass and 1110 do not.
  double floorRatio() const { return ratio(ownBytes(), total(floor)); }
  bool holds() const {
    // An empty peer passes, whether none was asked for or ncurses could not start; equal byte
    // counts do not.
    const bool peerOk = peer.frames.empty() || ownBytes() < total(peer.frames).bytes;
    return peerOk && floorRatio() <= 1.1 && onePerFrame();
  }
};

void printComparison(const Comparison& c) {
  std::printf("\n== %s\n%5s %8s %7s %9s %7s %7s\n", c.name.c_str(), "frame", "own", "writes",
              "ncurses", "writes", "floor");
  for (std::size_t i = 0; i < c.own.frames.size(); ++i) {
    const WriteCount none;
    // A frame without a peer prints as zeros, which keeps the columns aligned.
    const WriteCount& peer = i < c.peer.frames.size() ? c.peer.frames[i] : none;
    std::printf("%5zu %8zu %7zu %9zu %7zu %7zu\n", i + 1, c.own.frames[i].bytes,
                c.own.frames[i].writes, peer.bytes, peer.writes, c.floor[i]);
  }
  const WriteCount own = total(c.own.frames), peer = total(c.peer.frames);
  std::printf("%5s %8zu %7zu %9zu %7zu %7zu\n", "all", own.bytes, own.writes, peer.bytes,
              peer.writes, total(c.floor));
  std::printf("set-up: own %zu bytes, ncurses %zu bytes (not counted above)\n", c.own.setUp.bytes,
              c.peer.setUp.bytes);
  if (!c.peer.note.empty()) std::printf("ncurses: %s\n", c.peer.note.c_str());
  std::printf("own / floor %.3f (without the frame brackets %zu bytes, %.3f)", c.floorRatio(),
              c.ownContent(), ratio(c.ownContent(), total(c.floor)));
  // Left out without peer frames, where the divisor would be zero.
  if (!c.peer.frames.empty()) {
    std::printf(", own / ncurses %.3f", ratio(own.bytes, peer.bytes));
  }
  std::printf("\ntargets: %s\n", c.holds() ? "met" : "NOT MET");
}

// Writes one object per comparison, with a missing peer as zero bytes and writes. Names go in
// unescaped, so they must hold no quotes or backslashes.
void writeJson(const std::string& path, const std::vector<Comparison>& all) {
  std::ofstream out(path);
  out << "[\n";
  for (std::size_t k = 0; k < all.size(); ++k) {
    const Comparison& c = all[k];
    const WriteCount own = total(c.own.frames), peer = total(c.peer.frames);
    out << "  {\"name\": \"" << c.name << "\", \"frames\": " << c.own.frames.size()
        << ", \"own_bytes\": " << own.bytes << ", \"own_writes\": " << own.writes
        << ", \"own_content_bytes\": " << c.ownContent() << ", \"ncurses_bytes\": " << peer.bytes
        << ", \"ncurses_writes\": " << peer.writes << ", \"floor_bytes\": " << total(c.floor)
        << ", \"one_write_per_frame\": " << (c.onePerFrame() ? "true" : "false")
        << ", \"targets_met\": " << (c.holds() ? "true" : "false") << "}"
        << (k + 1 < all.size() ? ",\n" : "\n");
  }
  out << "]\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string article = sampleArticlePath();
  std::string json;
  // Arguments are read in pairs. An unknown flag is skipped with its value, and a last flag
  // without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--article") {
      article = argv[i + 1];
    } else if (flag == "--json") {
      json = argv[i + 1];
    }
  }
  prepareNcursesTerminfo();
  const std::vector<IntroFrame> frames = recordIntro(article);
  std::printf("%zu frames of the intro on %s\n", frames.size(), article.c_str());

  // Every comparison uses the same recorded frames. The depth and back-colour erase given to
  // floorBytes must match those of the own run, or the ratio would compare different output.
  std::vector<Comparison> all;
  all.push_back({"16 colours, TERM=xterm-256color",
                 renderOwn(frames, TerminalCaps{.depth = ColorDepth::ansi16}),
                 replayThroughNcurses(frames, PeerColours::ansi16),
                 floorBytes(frames, ColorDepth::ansi16, true)});
  all.push_back({"24-bit colour", renderOwn(frames, TerminalCaps{.depth = ColorDepth::truecolor}),
                 replayThroughNcurses(frames, PeerColours::truecolor),
                 floorBytes(frames, ColorDepth::truecolor, true)});
  // Without back-colour erase no blank can be erased in colour; for information, no peer.
  all.push_back(
      {"16 colours, TERM=screen (no back-colour erase)",
       renderOwn(frames, TerminalCaps{.depth = ColorDepth::ansi16, .backColorErase = false}),
       {},
       floorBytes(frames, ColorDepth::ansi16, false)});
  bool holds = true;
  for (const Comparison& c : all) {
    printComparison(c);
    // Printing comes first, so a missed target still leaves the full report. The comparison
    // without a peer counts towards the exit status too, through its floor ratio and write counts.
    holds = holds && c.holds();
  }
  if (!json.empty()) writeJson(json, all);
  return holds ? 0 : 1;
}
