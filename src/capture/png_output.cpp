/*
 * Encodes pixels held in memory as PNG files with libpng's simplified API. Both encoders fill a
 * png_image with the size and pixel format and hand it to writePng, which makes the two libpng
 * calls and turns an error into a Failure carrying libpng's message.
 */
#include "capture/png_output.h"

#include <png.h>

#include <array>

#include "render/palette.h"

namespace intro {

Result<void> pngSupport() {
  return {};
}

namespace {

// Asked first for the size, libpng then writes into memory of exactly that size.
Result<std::string> writePng(png_image& png, const void* pixels, const void* colormap) {
  // The row stride of 0 lets libpng derive it from width and format, so rows must be packed
  // without padding.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels, 0, colormap)) {
    return Failure{std::string("PNG encoding failed: ") + png.message};
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels, 0, colormap)) {
    return Failure{std::string("PNG encoding failed: ") + png.message};
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace

Result<std::string> encodePng(const IndexedImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = 16;
  // Colour n takes bytes 3n to 3n + 2, so colour 5 lies at 15 to 17.
  std::array<std::uint8_t, 16 * 3> colormap{};
  for (int i = 0; i < 16; ++i) {
    const Rgb c = vgaColor(i);
    colormap[static_cast<std::size_t>(i) * 3] = c.r;
    colormap[static_cast<std::size_t>(i) * 3 + 1] = c.g;
    colormap[static_cast<std::size_t>(i) * 3 + 2] = c.b;
  }
  return writePng(png, image.pixels.data(), colormap.data());
}

// `rgb` must hold width * height * 3 bytes, so 12 for a picture of 2 by 2.
Result<std::string> encodeRgbPng(int width, int height, std::span<const std::uint8_t> rgb) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = PNG_FORMAT_RGB;
  return writePng(png, rgb.data(), nullptr);
}

}  // namespace intro
