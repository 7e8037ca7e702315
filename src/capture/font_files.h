#pragma once
// The console font a .png screenshot is drawn with, found and read from files: PSF1 or
// PSF2, gzip-compressed (as systems ship them) or not. Parsing the bytes is psf_font.h.

#include <optional>
#include <string>

#include "raster/psf_font.h"
#include "runtime/result.h"

namespace intro {

// `path` (an 8x16 font), or without it the system's console fonts: those of the VGA
// design at their standard places, merged so that every code page 437 character finds a
// glyph. A failure is a full sentence naming the file, or the package to install.
Result<CodePageFont> loadScreenshotFont(const std::optional<std::string>& path);

}  // namespace intro
