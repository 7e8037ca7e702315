/*
 * Checks the rule that reduces a colour attribute to what a monochrome display can show, and that
 * pictures, the terminal's pen and the SGR text all follow it. Fixed cases settle the rule first;
 * the last test then uses monochromeLook as the reference for all 256 attributes.
 */
#include "render/monochrome.h"

#include <gtest/gtest.h>

#include "render/palette.h"
#include "render/pen.h"

namespace intro {
namespace {

TEST(Monochrome, EachAttributeClassAndItsPicture) {
  struct Case {
    std::uint8_t attribute;
    MonochromeLook look;  // invisible, reverse, bright, underline, blink
    CellPaint paint;      // foreground, background, underline, blink
  };
  // Foreground bits of 1 in the low three mean underline on any background, so 0x71 is underlined
  // and not reversed. Reverse is for 0x70 and its variants, and brightness is dropped there: 0x78
  // looks like 0x70. Other backgrounds turn black, as in 0x1E.
  const Case cases[] = {
      {0x07, {false, false, false, false, false}, {7, 0, false, false}},
      {0x0F, {false, false, true, false, false}, {15, 0, false, false}},
      {0x01, {false, false, false, true, false}, {7, 0, true, false}},
      {0x09, {false, false, true, true, false}, {15, 0, true, false}},
      {0x71, {false, false, false, true, false}, {7, 0, true, false}},
      {0x70, {false, true, false, false, false}, {0, 7, false, false}},
      {0x78, {false, true, false, false, false}, {0, 7, false, false}},
      {0xF0, {false, true, false, false, true}, {0, 7, false, true}},
      {0x00, {true, false, false, false, false}, {0, 0, false, false}},
      {0x08, {true, false, false, false, false}, {0, 0, false, false}},
      {0x88, {true, false, false, false, true}, {0, 0, false, true}},
      {0x87, {false, false, false, false, true}, {7, 0, false, true}},
      {0x1E, {false, false, true, false, false}, {15, 0, false, false}},
      {0x6E, {false, false, true, false, false}, {15, 0, false, false}},
      {0x17, {false, false, false, false, false}, {7, 0, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(monochromeLook(c.attribute), c.look) << int(c.attribute);
    EXPECT_EQ(cellPaint(c.attribute, ColorDepth::monochrome), c.paint) << int(c.attribute);
  }
}

TEST(Monochrome, ColourPicturesKeepTheAttributesOwnColours) {
  EXPECT_EQ(cellPaint(0x1E, ColorDepth::truecolor), (CellPaint{14, 1, false, false}));
  // 0xCF splits into foreground 15, background 4 and the blink bit.
  EXPECT_EQ(cellPaint(0xCF, ColorDepth::xterm256), (CellPaint{15, 4, false, true}));
  EXPECT_EQ(cellPaint(0x01, ColorDepth::ansi16), (CellPaint{1, 0, false, false}));
}

// The terminal's pen and the .ans screenshot's SGR take the same rule as the pictures.
TEST(Monochrome, TheTerminalAndTheAnsFileFollowTheSameRule) {
  for (int a = 0; a < 256; ++a) {
    const auto attribute = static_cast<std::uint8_t>(a);
    const MonochromeLook look = monochromeLook(attribute);
    const Pen pen = penFor(attribute, ColorDepth::monochrome);
    EXPECT_EQ((MonochromeLook{pen.invisible, pen.reverse, pen.bold, pen.underline, pen.blink}),
              look)
        << a;
    // The text is compared exactly, so the order counts: 0xF0 gives 0;7;5 here, while the pen
    // sends 0;5;7.
    std::string sgr = "0";
    if (look.invisible) sgr += ";8";
    if (look.reverse) sgr += ";7";
    if (look.bright) sgr += ";1";
    if (look.underline) sgr += ";4";
    if (look.blink) sgr += ";5";
    EXPECT_EQ(sgrParameters(attribute, ColorDepth::monochrome), sgr) << a;
  }
}

}  // namespace
}  // namespace intro
