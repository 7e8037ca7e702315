// Frames of random screen sequences as the renderer writes them, with what each frame
// must leave on the terminal, one JSON object a line, for tests/e2e/vt_replay_test.py:
// vt.py has to end up showing exactly what the C++ interpreter and the model agree on.
//
//   render_samples [SEQUENCES]

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "render/cp437.h"
#include "render/frame_renderer.h"
#include "render/palette.h"
#include "support/screen_script.h"
#include "support/vt_interpreter.h"

namespace {

using namespace intro;
using testing::VtCell;
using testing::VtPen;

// main() indexes this with pick(0, 4), so the size and that range have to change together.
// ColorDepth::ansi8 is not among the sampled depths.
constexpr std::array<ColorDepth, 5> kDepths{ColorDepth::none, ColorDepth::monochrome,
                                            ColorDepth::ansi16, ColorDepth::xterm256,
                                            ColorDepth::truecolor};

// "ansi 3" -> ["ansi", 3]; "default" -> null.
std::string colourJson(const std::string& colour) {
  if (colour == "default") return "null";
  std::string out = "[\"" + colour.substr(0, colour.find(' ')) + "\"";
  // Each space starts one more number. For "ansi 3" the space is at 4 and no other follows, so the
  // length becomes npos - 5 and substr cuts it to the rest, "3".
  for (std::size_t at = colour.find(' '); at != std::string::npos; at = colour.find(' ', at + 1)) {
    out += ',';
    out += colour.substr(at + 1, colour.find(' ', at + 1) - at - 1);
  }
  return out + "]";
}

std::string lookJson(const VtCell& c) {
  const VtPen& p = c.pen;
  const auto flag = [](bool b) { return b ? std::string("true") : std::string("false"); };
  std::string out = "[";
  // The fields carry no names, so a reader of the JSON depends on this order.
  out += std::to_string(static_cast<unsigned>(c.character)) + "," + colourJson(p.foreground) + "," +
         colourJson(p.background) + "," + flag(p.bold) + "," + flag(p.underline) + "," +
         flag(p.blink) + "," + flag(p.reverse) + "," + flag(p.invisible) + "]";
  return out;
}

std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // The bytes are taken as unsigned because a negative char would shift to a negative index into
  // kDigits.
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Writes one frame as one JSON line. Every distinct look is listed once in "looks", and "grid"
// holds an index into that list for each visible cell, row by row from the top left.
void frameLine(unsigned seed, const TerminalCaps& caps, const std::string& bytes,
               const TextScreen& screen, const std::array<VtPen, 256>& pens) {
  std::map<std::string, int> looks;
  std::string grid;
  // Outside the text modes the width is taken as kMaxColumns instead of the screen's own column
  // count.
  const int columns = screen.mode().isText() ? screen.columns() : TextScreen::kMaxColumns;
  // A terminal smaller than the screen shows only its top left part, and a larger one has no
  // expected cells beyond 25 rows or the screen's columns.
  const int rows = std::min(caps.rows, 25), visible = std::min(caps.columns, columns);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= visible; ++c) {
      const ScreenCell cell = visibleCell(screen, r, c);
      const std::string look =
          lookJson(testing::visibleLook({cp437ToUnicode(cell.character), pens[cell.attribute]}));
      // The size is read before the insertion, so new looks are numbered 0, 1, 2 in order of
      // appearance; a look already present keeps its first number.
      const auto it = looks.emplace(look, static_cast<int>(looks.size())).first;
      if (!grid.empty()) grid += ',';
      grid += std::to_string(it->second);
    }
  }
  // The map iterates in string order, so the looks are put back in index order before they are
  // written.
  std::vector<std::string> byIndex(looks.size());
  for (const auto& [look, i] : looks) byIndex[static_cast<std::size_t>(i)] = look;
  std::string lookList;
  for (const std::string& l : byIndex) lookList += (lookList.empty() ? "" : ",") + l;
  std::printf(
      "{\"seed\":%u,\"rows\":%d,\"columns\":%d,\"bce\":%s,\"visible\":[%d,%d],\"bytes\":\"%s\","
      "\"looks\":[%s],\"grid\":[%s]}\n",
      seed, caps.rows, caps.columns, caps.backColorErase ? "true" : "false", rows, visible,
      hex(bytes).c_str(), lookList.c_str(), grid.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned sequences = argc > 1 ? static_cast<unsigned>(std::stoul(argv[1])) : 40;
  for (unsigned seed = 1; seed <= sequences; ++seed) {
    // The script gets 1000 + seed while the JSON line carries the plain seed; rebuilding a
    // sequence from its line needs the same offset.
    testing::ScreenScript script(1000 + seed);
    const ColorDepth depth = kDepths[static_cast<std::size_t>(script.pick(0, 4))];
    // Braces evaluate their values from left to right, which keeps the two picks in a fixed order.
    TerminalCaps caps{depth, 25, 80, script.pick(0, 1) == 1, script.pick(0, 3) != 0};
    if (script.pick(0, 3) == 0) {
      caps.rows = script.pick(5, 30);
      caps.columns = script.pick(20, 100);
    }
    // The pen expected for each attribute comes from feeding its SGR string to an interpreter. A
    // new one is made for each attribute, so no pen depends on the one before.
    std::array<VtPen, 256> pens;
    for (int a = 0; a < 256; ++a) {
      testing::VtInterpreter vt(1, 1, true);
      vt.feed("\x1b[" + sgrParameters(static_cast<std::uint8_t>(a), depth) + "m");
      pens[static_cast<std::size_t>(a)] = vt.pen();
    }
    // One renderer serves all five frames, so the lines of a seed belong together and have to be
    // replayed in order.
    FrameRenderer renderer(caps);
    TextScreen screen;
    screen.setScreenMode(0, 0, 0);
    for (int frame = 0; frame < 5; ++frame) {
      for (int n = script.pick(1, 40); n > 0; --n) script.step(screen);
      if (script.pick(0, 15) == 0) renderer.invalidate();
      frameLine(seed, caps, renderer.render(screen), screen, pens);
    }
  }
  return 0;
}
