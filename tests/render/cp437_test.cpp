#include "render/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace intro {
namespace {

// Code page 437 as a PC's screen shows it, row 0x_0 to 0x_F for each high digit. Codes
// 0x00 and 0xFF are blank, as on the screen; the control codes 0x01-0x1F and 0x7F show
// their glyphs. Look-alikes: 0xE1 is U+00DF, 0xE6 U+00B5, 0xEA U+03A9, 0xF9 U+2219 and
// 0xFA U+00B7.
constexpr std::u32string_view kCodePage[16] = {
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",   // 0x00
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",   // 0x10
    U" !\"#$%&'()*+,-./",  // 0x20
    U"0123456789:;<=>?",   // 0x30
    U"@ABCDEFGHIJKLMNO",   // 0x40
    U"PQRSTUVWXYZ[\\]^_",  // 0x50
    U"`abcdefghijklmno",   // 0x60
    U"pqrstuvwxyz{|}~⌂",   // 0x70
    U"ÇüéâäàåçêëèïîìÄÅ",   // 0x80
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",   // 0x90
    U"áíóúñÑªº¿⌐¬½¼¡«»",   // 0xA0
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",   // 0xB0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧",   // 0xC0
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",   // 0xD0
    U"αßΓπΣσµτΦΘΩδ∞φε∩",   // 0xE0
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ",   // 0xF0
};

// The code point of one well-formed, shortest UTF-8 sequence; nothing for anything else.
std::optional<char32_t> decodeUtf8(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : 0;
  if (length == 0 || bytes.size() != length) return std::nullopt;
  char32_t cp = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if (next >> 6 != 0x2) return std::nullopt;
    cp = cp << 6 | (next & 0x3F);
  }
  const char32_t smallest = length == 1 ? 0 : length == 2 ? 0x80 : 0x800;
  if (cp < smallest) return std::nullopt;
  return cp;
}

TEST(Cp437, EveryCodeShowsItsGlyphFromTheCodePage) {
  for (int code = 0; code < 256; ++code) {
    const char32_t expected = kCodePage[code / 16].at(static_cast<std::size_t>(code % 16));
    const auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(cp437ToUnicode(c), expected) << std::hex << code;
    EXPECT_EQ(decodeUtf8(cp437ToUtf8(c)), expected) << std::hex << code;
  }
}

TEST(Cp437, EveryCodeIsAPrintableGlyph) {
  for (int code = 0; code < 256; ++code) {
    const char32_t cp = cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) << code;
  }
}

}  // namespace
}  // namespace intro
