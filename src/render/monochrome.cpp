/*
 * Turns an attribute byte into the flags of a monochrome look, and from those flags, or in colour
 * straight from the attribute's bits, into the colour numbers a picture cell is painted with.
 */
#include "render/monochrome.h"

namespace intro {

MonochromeLook monochromeLook(std::uint8_t attribute) {
  MonochromeLook look;
  // The mask leaves out blink (0x80) and intensity (0x08), so 0x78 still counts as reverse and
  // 0x88 as invisible; bright stays false for both.
  const int colours = attribute & 0x77;
  if (colours == 0x00) {
    look.invisible = true;
  } else if (colours == 0x70) {
    look.reverse = true;
  } else {
    look.bright = (attribute & 0x08) != 0;
    look.underline = (attribute & 0x07) == 0x01;
  }
  look.blink = (attribute & 0x80) != 0;
  return look;
}

CellPaint cellPaint(std::uint8_t attribute, ColorDepth depth) {
  constexpr std::uint8_t kBlack = 0, kGrey = 7, kWhite = 15;
  CellPaint paint;
  paint.blink = (attribute & 0x80) != 0;
  if (depth != ColorDepth::monochrome) {
    paint.foreground = attribute & 0x0F;
    paint.background = (attribute >> 4) & 0x07;
    return paint;
  }
  const MonochromeLook look = monochromeLook(attribute);
  if (look.invisible) {
    paint.foreground = kBlack;
    paint.background = kBlack;
  } else if (look.reverse) {
    paint.foreground = kBlack;
    paint.background = kGrey;
  } else {
    paint.foreground = look.bright ? kWhite : kGrey;
    paint.background = kBlack;
    paint.underline = look.underline;
  }
  return paint;
}

}  // namespace intro
