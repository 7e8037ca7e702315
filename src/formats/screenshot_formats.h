#pragma once
// The screenshot formats as bytes, made of a screen alone: no file, no font loading, no
// operating system, so the browser build makes the very same bytes as the native one.
// The file name's ending picks the format:
//   .bin   4000 bytes, 25 rows of 80 cells, each the character then the attribute byte
//   .ans   UTF-8 with SGR colours, 25 lines, each ending in SGR reset and a newline
//   .html  one self-contained page: the grid in the VGA colours, blinking cells blink
//   .png   720x400 pixels as a VGA shows it (see vga_raster.h), from a console font
//   .txt   the characters as 25 lines of UTF-8
//   .xb    XBin: the cells with the font and the palette inside (sauce.h)
// Any other ending is no screenshot format.
// Every format shows what the display shows: a graphics mode is a blank black screen.

#include <optional>
#include <string>
#include <string_view>

#include "render/palette.h"
#include "runtime/text_screen.h"

namespace intro {

enum class ScreenshotFormat { bin, text, ansi, html, png, xbin };

// The format a file name's ending (in any case) names, or none.
std::optional<ScreenshotFormat> screenshotFormatOf(std::string_view path);
// The endings screenshotFormatOf knows, for a message: ".bin .ans .html .png .txt .xb".
std::string_view screenshotEndings();

std::string screenshotBin(const TextScreen& screen);
std::string screenshotText(const TextScreen& screen);
std::string screenshotAnsi(const TextScreen& screen, ColorDepth depth);
// On a monochrome display (`depth` monochrome) the .html page and the .png picture show
// the monochrome rule (render/monochrome.h) in grey and white on black, underlines
// included; any other depth gives the exact VGA colours.
std::string screenshotHtml(const TextScreen& screen, ColorDepth depth = ColorDepth::truecolor);

}  // namespace intro
