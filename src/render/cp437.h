#pragma once
// Code page 437 glyphs as Unicode. Every code is shown as a glyph, control codes too, so
// no byte of any text can reach a terminal as a control.

#include <cstdint>
#include <string_view>

namespace intro {

// The code point shown for `code`; 0 and 255 show as a blank.
char32_t cp437ToUnicode(std::uint8_t code);

// The UTF-8 bytes of that code point (1 to 3 bytes).
std::string_view cp437ToUtf8(std::uint8_t code);

}  // namespace intro
