#pragma once
// Screenshots: the screen as the intro leaves it, written when the final frame is
// presented. The file name's ending picks the format:
//   .bin   4000 bytes, 25 rows of 80 cells, each the character then the attribute byte
//   .ans   UTF-8 with SGR colours, 25 lines, each ending in SGR reset and a newline
//   .html  one self-contained page: the grid in the VGA colours, blinking cells blink
//   .png   720x400 pixels as a VGA shows it (see vga_raster.h), from a console font
//   other  the characters as 25 lines of UTF-8
// Every format shows what the display shows: a graphics mode is a blank black screen.

#include <string>
#include <string_view>

#include "capture/psf_font.h"
#include "render/palette.h"
#include "runtime/display.h"

namespace intro {

enum class ScreenshotFormat { bin, text, ansi, html, png };

ScreenshotFormat screenshotFormatOf(std::string_view path);

struct ScreenshotStyle {
  ColorDepth depth = ColorDepth::truecolor;  // the colours of .ans; monochrome for every format
  const CodePageFont* font = nullptr;        // the glyphs of .png; must be set for it
};

std::string screenshotBin(const TextScreen& screen);
std::string screenshotText(const TextScreen& screen);
std::string screenshotAnsi(const TextScreen& screen, ColorDepth depth);
// On a monochrome display (`depth` monochrome) the .html page and the .png picture show
// the monochrome rule (render/monochrome.h) in grey and white on black, underlines
// included; any other depth gives the exact VGA colours.
std::string screenshotHtml(const TextScreen& screen, ColorDepth depth = ColorDepth::truecolor);

// The file's bytes, or an error text (PNG encoding is the only step that can fail).
struct ScreenshotBytes {
  std::string bytes;
  std::string error;
};
ScreenshotBytes screenshotBytes(const TextScreen& screen, ScreenshotFormat format,
                                const ScreenshotStyle& style);

// Passes every frame on to `inner` and writes the screenshot at the final frame.
class ScreenshotDisplay final : public Display {
 public:
  ScreenshotDisplay(Display& inner, std::string path, ScreenshotStyle style = {})
      : inner_(inner), path_(std::move(path)), style_(style) {}
  void present(const TextScreen& screen, FrameKind kind) override;
  // Empty when the screenshot was written (or not yet due); else "FILE: reason". A file
  // that could not be written completely is not left behind.
  const std::string& error() const { return error_; }

 private:
  Display& inner_;
  std::string path_;
  ScreenshotStyle style_;
  std::string error_;
};

}  // namespace intro
