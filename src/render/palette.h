#pragma once
// How a text attribute looks on a terminal: the VGA palette and its 256- and 16-colour
// approximations.

#include <cstdint>
#include <string>

namespace intro {

// `monochrome` renders as a monochrome display would: intensity, underline for
// foreground 1, reverse for 0x70, blink, invisible for 0x00, and no colour at all.
// `ansi8` has the eight ANSI colours alone, so a bright foreground is its colour in bold,
// as a terminal of eight colours shows it.
enum class ColorDepth { none, monochrome, ansi8, ansi16, xterm256, truecolor };

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The sixteen text colours as a VGA shows them (brown is 0xAA5500, not dark yellow).
Rgb vgaColor(int index);

// The ANSI colour number (0-7, red-green-blue order) of PC colour 0-7 (blue-green-red).
int ansiColorNumber(int pcColor);

// Nearest xterm 256-colour index (6x6x6 cube and grey ramp).
int xterm256Index(Rgb color);

// The SGR parameters (without ESC [ and m) that select `attribute`: foreground,
// background and blink.
std::string sgrParameters(std::uint8_t attribute, ColorDepth depth);

}  // namespace intro
