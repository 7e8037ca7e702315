#pragma once
// Screenshots: the screen as the intro leaves it, written when the final frame is
// presented. The file name's ending picks the format:
//   .bin   4000 bytes, 25 rows of 80 cells, each the character then the attribute byte
//   .ans   UTF-8 with SGR colours, 25 lines, each ending in SGR reset and a newline
//   .html  one self-contained page: the grid in the VGA colours, blinking cells blink
//   .png   720x400 pixels as a VGA shows it (see vga_raster.h), from a console font
//   .txt   the characters as 25 lines of UTF-8
// Any other ending is no screenshot format.
// Every format shows what the display shows: a graphics mode is a blank black screen.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "capture/atomic_file.h"
#include "capture/output_file.h"
#include "raster/psf_font.h"
#include "render/palette.h"

namespace intro {

enum class ScreenshotFormat { bin, text, ansi, html, png };

// The format a file name's ending (in any case) names, or none.
std::optional<ScreenshotFormat> screenshotFormatOf(std::string_view path);
// The endings screenshotFormatOf knows, for a message: ".bin .ans .html .png .txt".
std::string_view screenshotEndings();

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

// The file's bytes (PNG encoding is the only step that can fail).
Result<std::string> screenshotBytes(const TextScreen& screen, ScreenshotFormat format,
                                    const ScreenshotStyle& style);

// The screenshot at `path` (whose ending names its format), in `depth` (.ans) or with
// `font` (.png, which needs one). FILE.part is created at once, so that error() tells
// before the run whether the file can be made; the last final frame is written when the
// file is finished, and a file finished without one is not left behind.
class ScreenshotFile final : public OutputFile {
 public:
  ScreenshotFile(std::string path, ColorDepth depth, const std::optional<CodePageFont>& font);
  void frame(const TextScreen& screen, FrameKind kind) override;
  // Writes the screen and puts the file under its name. Only the first call counts.
  void finish() override;
  const std::optional<Failure>& failure() const override { return failure_; }

 private:
  std::string path_;
  ColorDepth depth_;
  std::optional<CodePageFont> font_;
  std::unique_ptr<AtomicFile> file_;
  std::optional<TextScreen> final_;
  std::optional<Failure> failure_;
};

}  // namespace intro
