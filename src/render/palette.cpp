/*
 * Converts the PC's sixteen text colours into what terminals of different colour depths accept.
 * For truecolor and xterm256 a colour number first becomes RGB through the VGA table, then goes
 * out as it is or is matched to an xterm index. The 8- and 16-colour depths skip RGB and only
 * reorder the number. The SGR builder picks the path by depth and leaves monochrome to the rule
 * shared with the pictures.
 */
#include "render/palette.h"

#include <array>
#include <cstdlib>

#include "render/monochrome.h"

namespace intro {
namespace {

constexpr std::array<Rgb, 16> kVga{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// The PC numbers colours blue-green-red, ANSI red-green-blue.
constexpr std::array<int, 8> kAnsiOrder{0, 4, 2, 6, 1, 5, 3, 7};

int distance2(Rgb a, int r, int g, int b) {
  const int dr = a.r - r, dg = a.g - g, db = a.b - b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

// The mask keeps any index inside the table, so 16 wraps to black.
Rgb vgaColor(int index) {
  return kVga[static_cast<std::size_t>(index & 15)];
}

int ansiColorNumber(int pcColor) {
  return kAnsiOrder[static_cast<std::size_t>(pcColor & 7)];
}

// Weighs two candidates: the nearest cube colour, found one channel at a time, and the nearest of
// the 24 greys. Brown (170, 85, 0) takes levels 175, 95 and 0, so its cube index is 16 + 36 * 3 +
// 6 * 1 + 0 = 130.
int xterm256Index(Rgb color) {
  constexpr std::array<int, 6> kLevels{0, 95, 135, 175, 215, 255};
  const auto nearestLevel = [&](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    }
    return best;
  };
  const int ri = nearestLevel(color.r), gi = nearestLevel(color.g), bi = nearestLevel(color.b);
  int best = 16 + 36 * ri + 6 * gi + bi;
  int bestDistance = distance2(color, kLevels[ri], kLevels[gi], kLevels[bi]);
  for (int i = 0; i < 24; ++i) {
    const int grey = 8 + 10 * i;
    const int d = distance2(color, grey, grey, grey);
    // A grey wins only when strictly closer. Dark grey (85 in each channel) is 300 from cube level
    // 95 but 27 from grey 88, so it becomes 232 + 8 = 240.
    if (d < bestDistance) {
      bestDistance = d;
      best = 232 + i;
    }
  }
  return best;
}

namespace {
std::string monochromeParameters(std::uint8_t attribute) {
  const MonochromeLook look = monochromeLook(attribute);
  std::string out = "0";
  if (look.invisible) out += ";8";
  if (look.reverse) out += ";7";
  if (look.bright) out += ";1";
  if (look.underline) out += ";4";
  if (look.blink) out += ";5";
  return out;
}
}  // namespace

std::string sgrParameters(std::uint8_t attribute, ColorDepth depth) {
  if (depth == ColorDepth::monochrome) return monochromeParameters(attribute);
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  // The leading 0 clears the previous rendition, so the parameters below only ever switch things
  // on.
  std::string out = "0";
  switch (depth) {
    case ColorDepth::truecolor: {
      const Rgb f = vgaColor(fg), b = vgaColor(bg);
      out += ";38;2;" + std::to_string(f.r) + ';' + std::to_string(f.g) + ';' + std::to_string(f.b);
      out += ";48;2;" + std::to_string(b.r) + ';' + std::to_string(b.g) + ';' + std::to_string(b.b);
      break;
    }
    case ColorDepth::xterm256:
      out += ";38;5;" + std::to_string(xterm256Index(vgaColor(fg)));
      out += ";48;5;" + std::to_string(xterm256Index(vgaColor(bg)));
      break;
    case ColorDepth::ansi16:
      // Attribute 0x1E has foreground 14 and background 1: 90 + 3 and 40 + 4 give 0;93;44.
      out += ';' + std::to_string((fg >= 8 ? 90 : 30) + kAnsiOrder[fg & 7]);
      out += ';' + std::to_string(40 + kAnsiOrder[bg]);
      break;
    case ColorDepth::ansi8:
      out += ';' + std::to_string(30 + kAnsiOrder[fg & 7]);
      out += ';' + std::to_string(40 + kAnsiOrder[bg]);
      if (fg >= 8) out += ";1";
      break;
    case ColorDepth::none:
    case ColorDepth::monochrome:
      break;
  }
  if (attribute & 0x80) out += ";5";
  return out;
}

}  // namespace intro
