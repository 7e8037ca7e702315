/*
 * Checks the byte image in which the intro passes its block, the module's data and text constants,
 * the screen and the terminal settings to the main module. One sample image is serialized and read
 * back at fixed offsets, parsed again, and damaged one field at a time to see it refused. The last
 * tests build a TextScreen from a parsed state and print on it, to show that the screen continues
 * as the intro's own would.
 */
#include "steps/hand_over_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/run_error.h"
#include "steps/byte_order.h"

namespace intro {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The screen as the intro leaves it on VGA, reduced to what the layout must carry.
HandOverImage sampleImage() {
  // Leaves two differently coloured texts on the screen and the cursor at row 16, column 1, after
  // endLine(). The sections get unequal sizes (3, 2 and 5 bytes), so swapped offsets or lengths in
  // the directory cannot cancel out.
  TextScreen screen(defaultStartUp(DisplayKind::vga));
  screen.setScreenMode(0, 0, 0);
  screen.setColors(0, 12);
  screen.printText("band");
  screen.setColors(15, 1);
  screen.locate(15, 29);
  screen.printText("illegaal");
  screen.endLine();
  HandOverImage image;
  image.block = HandOverBlock{640, 480, 12.0f, 2, 1, 67, 0.0f};
  image.data = {1, 2, 3};
  image.text = {'a', 'b'};
  image.screen = screen.state();
  image.terminal = TerminalHandBack{true, false, true, {9, 8, 7, 6, 5}};
  image.terminal.colourDepth = 4;
  image.terminal.backColourErase = true;
  image.terminal.synchronizedUpdate = true;
  return image;
}

TEST(HandOverImage, LaysOutTheBlockDirectoryAndSectionsAtTheirOffsets) {
  const HandOverImage image = sampleImage();
  const Bytes bytes = image.serialize();
  const std::span<const std::uint8_t> in(bytes);
  const auto block = image.block.serialize();
  EXPECT_TRUE(std::equal(block.begin(), block.end(), bytes.begin()));
  EXPECT_EQ(std::string(bytes.begin() + 18, bytes.begin() + 22), "RZHO");
  EXPECT_EQ(le::get16(in, 22), 2);
  EXPECT_EQ(le::get16(in, 24), 0x0464);
  EXPECT_EQ(le::get16(in, 26), 64);
  // The sections follow the 64-byte fixed part without padding: data at 64, text at 67, screen at
  // 69. The screen takes 80 * 25 * 2 = 4000 bytes of cells and 16 of state, so the terminal
  // section starts at 4085 and the image ends at 4094.
  const std::uint32_t screenAt = 64 + 3 + 2;
  const std::uint32_t terminalAt = screenAt + 4016;
  EXPECT_EQ(le::get32(in, 28), terminalAt + 4 + 5);
  EXPECT_EQ(bytes.size(), terminalAt + 4 + 5);
  // Four pairs of offset and size, each a 32-bit little-endian value, for data, text, screen and
  // terminal. The terminal's 9 is 4 bytes of its own header plus the 5 settings bytes.
  const std::uint32_t directory[] = {64, 3, 67, 2, screenAt, 4016, terminalAt, 9};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(le::get32(in, 32 + 4 * i), directory[i]) << i;

  EXPECT_EQ(bytes[64], 1);
  EXPECT_EQ(bytes[67], 'a');
  EXPECT_EQ(bytes[screenAt], 'b');                       // row 1, column 1: character
  // The background is in the high four bits: colour 0 on background 12 is stored as 0x40, and 15
  // on 1 as the 0x1F expected below.
  EXPECT_EQ(bytes[screenAt + 1], 0x40);                  // and attribute
  EXPECT_EQ(bytes[screenAt + 2 * (14 * 80 + 28)], 'i');  // row 15, column 29
  const Bytes state(bytes.begin() + screenAt + 4000, bytes.begin() + screenAt + 4016);
  //                 attr  row col wrap mode sw  cols kind  start-up mode, switch, cols
  const Bytes expectedState{0x1F, 16, 1, 0, 0, 0, 80, 6, 0, 1, 80, 0, 0, 0, 0, 0};
  EXPECT_EQ(state, expectedState);
  const Bytes terminal(bytes.begin() + terminalAt, bytes.end());
  // Alternate screen, cursor hidden, back-colour erase, synchronized updates; depth 4.
  EXPECT_EQ(terminal, (Bytes{0x1D, 4, 5, 0, 9, 8, 7, 6, 5}));
}

TEST(HandOverImage, AnImageOfLayoutOneReadsWithoutDrawingCapabilities) {
  Bytes bytes = sampleImage().serialize();
  // Only the version byte changes; the depth and the two flags are still in the bytes. The parser
  // must leave them unset because of the version, not because they are absent.
  bytes[22] = 1;
  const ImageParse parsed = parseHandOverImage(bytes);
  ASSERT_TRUE(parsed.image) << parsed.problem;
  HandOverImage expected = sampleImage();
  expected.terminal.colourDepth = 0;
  expected.terminal.backColourErase = false;
  expected.terminal.synchronizedUpdate = false;
  EXPECT_EQ(*parsed.image, expected);
}

TEST(HandOverImage, ParsesWhatItSerializes) {
  for (DisplayKind kind :
       {DisplayKind::mda, DisplayKind::hercules, DisplayKind::cga, DisplayKind::ega,
        DisplayKind::egaMono, DisplayKind::mcga, DisplayKind::vga}) {
    HandOverImage image = sampleImage();
    image.screen = TextScreen(defaultStartUp(kind)).state();
    // Also covers empty terminal settings, where the section shrinks to its 4-byte header.
    image.terminal = TerminalHandBack{false, true, false, {}};
    const ImageParse parsed = parseHandOverImage(image.serialize());
    ASSERT_TRUE(parsed.image) << displayKindName(kind) << ": " << parsed.problem;
    EXPECT_EQ(*parsed.image, image) << displayKindName(kind);
  }
}

TEST(HandOverImage, RefusesWhatNoWriterProduces) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  // Where sampleImage() puts the screen section: 64 + 3 + 2. The screen cases go wrong if the
  // sample's data or text changes length without this number.
  const std::size_t screenAt = 69;
  // Each case spoils one rule and leaves the rest valid, so the refusal can be traced to that
  // rule. Byte 39 is the top byte of the data size, which grows from 3 to 0x01000003. Byte 52 is
  // the low byte of the screen size, which drops from 4016 (0x0FB0) to 0x0F64, or 3940. The byte 7
  // from the end is the length of the terminal settings, raised from 5 to 6 with only 5 there.
  const Case cases[] = {
      {"only the block", [](Bytes& b) { b.resize(18); }},
      {"magic", [](Bytes& b) { b[18] = 'r'; }},
      {"version 0", [](Bytes& b) { b[22] = 0; }},
      {"version 3", [](Bytes& b) { b[22] = 3; }},
      {"signature", [](Bytes& b) { b[24] = 0x65; }},
      {"fixed part size", [](Bytes& b) { b[26] = 63; }},
      {"one byte more", [](Bytes& b) { b.push_back(0); }},
      {"one byte less", [](Bytes& b) { b.pop_back(); }},
      {"data beyond the end", [](Bytes& b) { b[39] = 0x01; }},
      {"text inside the fixed part", [](Bytes& b) { b[40] = 10; }},
      {"screen section short", [](Bytes& b) { b[52] = 100; }},
      {"terminal settings beyond the section", [](Bytes& b) { b[b.size() - 7] = 6; }},
      {"cursor row 26", [=](Bytes& b) { b[screenAt + 4001] = 26; }},
      {"cursor column 0 without pendingWrap", [=](Bytes& b) { b[screenAt + 4002] = 0; }},
      {"pendingWrap away from row 24", [=](Bytes& b) { b[screenAt + 4003] = 1; }},
      {"mode 3", [=](Bytes& b) { b[screenAt + 4004] = 3; }},
      {"63 columns", [=](Bytes& b) { b[screenAt + 4006] = 63; }},
      {"mode 12 with 40 columns",
       [=](Bytes& b) { b[screenAt + 4004] = 12, b[screenAt + 4006] = 40; }},
      {"kind 7", [=](Bytes& b) { b[screenAt + 4007] = 7; }},
      {"start-up in a graphics mode", [=](Bytes& b) { b[screenAt + 4008] = 12; }},
  };
  for (const Case& c : cases) {
    Bytes bytes = sampleImage().serialize();
    c.damage(bytes);
    const ImageParse parsed = parseHandOverImage(bytes);
    EXPECT_FALSE(parsed.image) << c.name;
    EXPECT_FALSE(parsed.problem.empty()) << c.name;
  }
}

TEST(AdoptedScreen, GoesOnExactlyWhereTheIntroLeftOff) {
  TextScreen intro(defaultStartUp(DisplayKind::vga));
  intro.setScreenMode(0, 0, 0);
  intro.setColors(0, 9);
  intro.locate(17, 1);
  // 640 spaces fill the 8 rows from 17 to 24, so the last lands in row 24, column 80, and the line
  // change is still owed.
  intro.printText(std::string(640, ' '));  // ends in pendingWrap
  ASSERT_TRUE(intro.pendingWrap());
  const ImageParse parsed =
      parseHandOverImage(HandOverImage{{}, {}, {}, intro.state(), {}}.serialize());
  ASSERT_TRUE(parsed.image) << parsed.problem;

  TextScreen adopted(parsed.image->screen);
  EXPECT_EQ(adopted.state(), intro.state());
  EXPECT_EQ(adopted.startUpMode(), (DisplayMode{0, true}));
  // The same character is printed on both screens because equal states could still hide a lost
  // wrap; it has to land at row 24, column 1, on each.
  intro.printText("x");
  adopted.printText("x");
  EXPECT_EQ(adopted.state(), intro.state());
  EXPECT_EQ(adopted.cell(24, 1).character, 'x');
}

TEST(AdoptedScreen, AnInconsistentStateIsRefused) {
  ScreenState state = TextScreen().state();
  // Rows count from 1, so row 0 is no position and the constructor must throw instead of adopting
  // it.
  state.cursor = {0, 1};
  try {
    TextScreen refused(state);
    FAIL();
  } catch (const ServiceFailure& failure) {
    EXPECT_EQ(failure.number, err::kIllegalFunctionCall);
  }
}

}  // namespace
}  // namespace intro
