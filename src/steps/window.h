#pragma once
// Framed windows with a see-through shadow, drawn from a window descriptor text such as
// "14,68,03,22,14,14,S": the fields stand at fixed positions (1-2 left column, 4-5 right
// column, 7-8 top row, 10-11 bottom row, 13-14 foreground, 16-17 background), each read
// with numberValue; the characters between them are never looked at. A capital "S" as the
// last character asks for the shadow.
//
// drawWindow checks nothing itself: a bad value fails (error 5, or 6 for a value no
// integer can hold) in the first screen operation that uses it, with that operation's
// code position, and whatever was drawn before stays drawn.

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/runtime.h"

namespace intro {

struct WindowFields {
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  float foreground = 0, background = 0;
  bool shadow = false;
};

// Never fails: a field cut short by the end of the text reads the characters that exist.
WindowFields readWindowSpec(std::string_view descriptor);

// `left`, then `width` times `fill`, then `right`. The width is rounded half to even;
// a negative width is error 5, one beyond 16 bits error 6, a text over 32767 bytes 15.
std::string frameLine(double width, std::uint8_t left, std::uint8_t fill, std::uint8_t right);

// Afterwards, with the shadow: colours (8, 0) and the cursor just after the bottom strip;
// without: colours (FG, BG) and the cursor just after the bottom frame line.
void drawWindow(Runtime& rt, std::string_view descriptor);

namespace pos {
inline constexpr CodePosition kWindowFields = 0x0300;
inline constexpr CodePosition kWindowTopLine = 0x0304;
inline constexpr CodePosition kWindowMiddleLine = 0x0308;
inline constexpr CodePosition kWindowBottomLine = 0x030C;
inline constexpr CodePosition kWindowTopColours = 0x0310;
inline constexpr CodePosition kWindowTopLocate = 0x0314;
inline constexpr CodePosition kWindowTopPrint = 0x0318;
inline constexpr CodePosition kWindowTopEnd = 0x031C;
inline constexpr CodePosition kWindowRowFor = 0x0320;
inline constexpr CodePosition kWindowRowColours = 0x0324;
inline constexpr CodePosition kWindowRowLocate = 0x0328;
inline constexpr CodePosition kWindowRowPrint = 0x032C;
inline constexpr CodePosition kWindowRowShadowColours = 0x0330;
inline constexpr CodePosition kWindowRowShadowFirst = 0x0334;
inline constexpr CodePosition kWindowRowShadowSecond = 0x0338;
inline constexpr CodePosition kWindowRowShadowEnd = 0x033C;
inline constexpr CodePosition kWindowRowNext = 0x0340;
inline constexpr CodePosition kWindowBottomColours = 0x0350;
inline constexpr CodePosition kWindowBottomLocate = 0x0354;
inline constexpr CodePosition kWindowBottomPrint = 0x0358;
inline constexpr CodePosition kWindowCornerColours = 0x0360;
inline constexpr CodePosition kWindowCornerFirst = 0x0364;
inline constexpr CodePosition kWindowCornerSecond = 0x0368;
inline constexpr CodePosition kWindowStripLocate = 0x036C;
inline constexpr CodePosition kWindowStripFor = 0x0370;
inline constexpr CodePosition kWindowStripCell = 0x0374;
inline constexpr CodePosition kWindowStripNext = 0x0378;
}  // namespace pos

}  // namespace intro
