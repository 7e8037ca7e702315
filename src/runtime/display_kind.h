#pragma once
// The display adapter kinds the emulated PC can present, and what each one offers.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace intro {

enum class DisplayKind { mda, hercules, cga, ega, egaMono, mcga, vga };

// Pixel size of a graphics mode on a display.
struct PixelSize {
  int width = 0;
  int height = 0;
};

// The command-line spelling: "vga", "ega-mono", ...
std::string_view displayKindName(DisplayKind kind);
std::optional<DisplayKind> parseDisplayKind(std::string_view name);

// Every kind, the best display first, as a list for the user shows them.
std::span<const DisplayKind> displayKindsBestFirst();

// Monochrome kinds have one text mode only, so the colour switch means nothing there.
bool isMonochrome(DisplayKind kind);

// Whether the display accepts screen mode `mode`; modes 3 to 6, above 12 and negative are
// never accepted, mode 0 always.
bool acceptsMode(DisplayKind kind, int mode);

// Pixel size of graphics mode `mode` on `kind`; {0, 0} for text mode 0.
PixelSize graphicsPixelSize(DisplayKind kind, int mode);

// Text columns a mode gives: 40 for graphics modes 1 and 7, 80 for the other graphics
// modes; std::nullopt for text mode 0, which keeps the count of the mode in force.
std::optional<int> modeColumns(int mode);

// Bits 4 and 5 of the equipment byte that matches the display: 2 = 80x25 colour,
// 3 = monochrome.
int equipmentDisplayBits(DisplayKind kind);

// The low byte of the equipment list of a PC whose display is `kind` and which has
// nothing else the intro looks at: the display bits in place, every other bit clear.
std::uint8_t equipmentByte(DisplayKind kind);

}  // namespace intro
