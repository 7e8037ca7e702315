#pragma once
// How a monochrome display (MDA, Hercules, EGA on its monochrome monitor) shows a text
// attribute: the one rule behind the terminal's monochrome pen, the .ans screenshot's
// SGR and the pictures (.png, .html).
//
// Of the colour bits only two patterns are special: foreground and background both 0
// (0x00, 0x08, 0x80, 0x88) shows nothing, and foreground 0 on background 7 is reverse
// video. Any other attribute is a light glyph on black, bright with the intensity bit
// 3 and underlined when its foreground is 1 (0x01, 0x09). Bit 7 blinks in every class.

#include <cstdint>

#include "render/palette.h"

namespace intro {

struct MonochromeLook {
  bool invisible = false;
  bool reverse = false;
  bool bright = false;
  bool underline = false;
  bool blink = false;
  friend bool operator==(const MonochromeLook&, const MonochromeLook&) = default;
};

MonochromeLook monochromeLook(std::uint8_t attribute);

// A cell of a picture: the VGA colour numbers (vgaColor) its glyph and its background
// are painted in, and whether its underline and blink show. In colour the attribute's
// own; on a monochrome display (`depth` monochrome) grey 7 or white 15 on black 0,
// black on grey for reverse video, all black for an invisible cell.
struct CellPaint {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool underline = false;
  bool blink = false;
  friend bool operator==(const CellPaint&, const CellPaint&) = default;
};

CellPaint cellPaint(std::uint8_t attribute, ColorDepth depth);

}  // namespace intro
