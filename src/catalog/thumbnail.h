#pragma once
// The grid's picture of a disk: the poster at a quarter of its width and of its height,
// each pixel the mean of the 4x4 it stands for, so that thin lines of text stay as grey
// instead of vanishing between sampled pixels.

#include <cstdint>
#include <vector>

#include "raster/vga_raster.h"

namespace intro {

inline constexpr int kThumbnailScale = 4;

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row-major, red, green, blue
};

// `image` in its VGA colours, scaled down; a width or height that is no multiple of four
// loses its last pixels.
RgbImage thumbnailOf(const IndexedImage& image);

}  // namespace intro
