/*
 * Pins the SGR parameter string for single attribute bytes at each colour depth, from full RGB
 * down to a monochrome display. The low four bits are the foreground, bits 4 to 6 the background
 * and bit 7 blink; each expected string opens with 0, so nothing carries over from an earlier
 * attribute.
 */
#include "render/palette.h"

#include <gtest/gtest.h>

namespace intro {
namespace {

TEST(Palette, VgaColoursAndTheirApproximations) {
  EXPECT_EQ(vgaColor(6), (Rgb{0xAA, 0x55, 0x00}));  // brown, not dark yellow
  // 0x6E is foreground 14 on background 6; 170;85;0 is the decimal form of the brown above.
  EXPECT_EQ(sgrParameters(0x6E, ColorDepth::truecolor), "0;38;2;255;255;85;48;2;170;85;0");
  EXPECT_EQ(sgrParameters(0x6E, ColorDepth::xterm256), "0;38;5;227;48;5;130");
  EXPECT_EQ(sgrParameters(0x1F, ColorDepth::ansi16), "0;97;44");
  EXPECT_EQ(sgrParameters(0x8C, ColorDepth::ansi16), "0;91;40;5");
  // Eight colours: the bright foreground is its colour in bold.
  EXPECT_EQ(sgrParameters(0x1F, ColorDepth::ansi8), "0;37;44;1");
  EXPECT_EQ(sgrParameters(0x8C, ColorDepth::ansi8), "0;31;40;1;5");
  EXPECT_EQ(sgrParameters(0x1E, ColorDepth::ansi8), "0;33;44;1");
}

TEST(Palette, MonochromeDisplaysShowIntensityUnderlineReverseAndBlink) {
  struct Case {
    std::uint8_t attribute;
    const char* sgr;
  };
  // Colour is lost here: 0x1F keeps only its intensity, while foreground 1 becomes underline and
  // 0x70 reverse.
  const Case cases[] = {{0x07, "0"},     {0x0F, "0;1"}, {0x01, "0;4"},
                        {0x09, "0;1;4"}, {0x70, "0;7"}, {0xF0, "0;7;5"},
                        {0x00, "0;8"},   {0x87, "0;5"}, {0x1F, "0;1"}};
  for (const Case& c : cases) {
    EXPECT_EQ(sgrParameters(c.attribute, ColorDepth::monochrome), c.sgr) << int{c.attribute};
  }
}

}  // namespace
}  // namespace intro
