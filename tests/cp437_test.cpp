/*
 * Checks the table from CP437 bytes to Unicode: a range test over all 256 codes, then four spot
 * checks in UTF-8.
 */
#include "render/cp437.h"

#include <gtest/gtest.h>

namespace intro {
namespace {

TEST(Cp437, EveryCodeIsAPrintableGlyph) {
  for (int code = 0; code < 256; ++code) {
    const char32_t cp = cp437ToUnicode(static_cast<std::uint8_t>(code));
    // Control codes must become pictures too: 0x1B gives an arrow.
    EXPECT_TRUE(cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) << code;
  }
  EXPECT_EQ(cp437ToUtf8(0xDB), "\u2588");
  EXPECT_EQ(cp437ToUtf8(0x89), "\u00eb");
  EXPECT_EQ(cp437ToUtf8(0xC9), "\u2554");
  EXPECT_EQ(cp437ToUtf8(0x1B), "\u2190");
}

}  // namespace
}  // namespace intro
