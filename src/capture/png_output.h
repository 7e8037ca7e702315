#pragma once
// PNG screenshots: the VGA raster encoded with libpng. A build without libpng still
// runs, and says so when asked for a PNG. The font they are drawn with is font_files.h.

#include <cstdint>
#include <span>
#include <string>

#include "raster/vga_raster.h"
#include "runtime/result.h"

namespace intro {

// Whether this build writes PNG files; the reason when it does not.
Result<void> pngSupport();

// The PNG file: 8-bit indexed, the sixteen VGA colours as palette.
Result<std::string> encodePng(const IndexedImage& image);

// A PNG of `width` x `height` pixels of red, green and blue bytes, row-major (a smoothed
// picture has more colours than a palette holds).
Result<std::string> encodeRgbPng(int width, int height, std::span<const std::uint8_t> rgb);

}  // namespace intro
