/*
 * Shrinks a palette-indexed image to RGB by averaging the colours of square blocks, one block for
 * each output pixel, written row by row.
 */
#include "catalog/thumbnail.h"

#include "render/palette.h"

namespace intro {

RgbImage thumbnailOf(const IndexedImage& image) {
  RgbImage out;
  out.width = image.width / kThumbnailScale;
  out.height = image.height / kThumbnailScale;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  Rgb colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = vgaColor(i);
  constexpr int kArea = kThumbnailScale * kThumbnailScale;
  std::size_t at = 0;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // A channel sums to at most 16 * 255 = 4080; adding 8 and dividing by 16 gives 255, so the
      // result fits a byte.
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < kThumbnailScale; ++dy) {
        for (int dx = 0; dx < kThumbnailScale; ++dx) {
          // The mask keeps the index within the 16 colours looked up beforehand.
          const Rgb c =
              colours[image.at(x * kThumbnailScale + dx, y * kThumbnailScale + dy) & 0x0F];
          r += c.r;
          g += c.g;
          b += c.b;
        }
      }
      // Rounded to the nearest, so that a block of one colour keeps it exactly.
      out.pixels[at++] = static_cast<std::uint8_t>((r + kArea / 2) / kArea);
      out.pixels[at++] = static_cast<std::uint8_t>((g + kArea / 2) / kArea);
      out.pixels[at++] = static_cast<std::uint8_t>((b + kArea / 2) / kArea);
    }
  }
  return out;
}

}  // namespace intro
