#pragma once
// PNG screenshots: encoding with libpng, and the console font they are drawn with. Both
// need libpng and zlib; a build without them still runs, and says so when asked for a
// PNG.

#include <optional>
#include <string>

#include "capture/psf_font.h"
#include "capture/vga_raster.h"
#include "runtime/result.h"

namespace intro {

bool pngSupported();

// The PNG file: 8-bit indexed, the sixteen VGA colours as palette.
Result<std::string> encodePng(const IndexedImage& image);

// `path` (a PSF1 or PSF2 font, gzip-compressed or not, 8x16), or without it the
// system's console fonts: those of the VGA design at their standard places, merged so
// that every code page 437 character finds a glyph. A failure is a full sentence naming
// the file, or the package to install.
Result<CodePageFont> loadScreenshotFont(const std::optional<std::string>& path);

}  // namespace intro
