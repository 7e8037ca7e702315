#include "capture/png_output.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

#include "render/palette.h"

namespace intro {
namespace {

// A console font is a few kilobytes; anything this big is no font (or a gzip bomb).
constexpr std::size_t kMaxFontBytes = 8u << 20;

constexpr std::array<const char*, 3> kFontDirectories = {
    "/usr/share/consolefonts", "/usr/share/kbd/consolefonts", "/usr/lib/kbd/consolefonts"};
// The code page 437 VGA font where a system has it; otherwise Debian's VGA-design fonts,
// the Greek one first because it carries nearly all of code page 437, the others fill in.
constexpr std::array<const char*, 5> kFontNames = {"default8x16.psfu.gz", "default8x16.psf.gz",
                                                   "FullGreek-VGA16.psf.gz", "Uni2-VGA16.psf.gz",
                                                   "Lat15-VGA16.psf.gz"};

Result<std::vector<std::uint8_t>> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure{"cannot read font " + path};
  std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return Failure{"cannot read font " + path};
  return bytes;
}

bool isGzip(const std::vector<std::uint8_t>& b) {
  return b.size() >= 2 && b[0] == 0x1F && b[1] == 0x8B;
}

// Inflates a gzip stream; nothing when it is damaged or larger than any font.
std::optional<std::vector<std::uint8_t>> gunzip(const std::vector<std::uint8_t>& in) {
  z_stream zs{};
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  std::vector<std::uint8_t> out;
  int rc = Z_OK;
  while (rc == Z_OK && out.size() < kMaxFontBytes) {
    std::array<Bytef, 16384> chunk;
    zs.next_out = chunk.data();
    zs.avail_out = chunk.size();
    rc = inflate(&zs, Z_NO_FLUSH);
    out.insert(out.end(), chunk.data(), zs.next_out);
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // truncated
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

// Reads and parses one font file.
Result<PsfFont> loadPsf(const std::string& path) {
  Result<std::vector<std::uint8_t>> bytes = readFile(path);
  if (!bytes) return bytes.failure();
  if (bytes->size() > kMaxFontBytes) return Failure{path + " is too large for a console font"};
  if (isGzip(*bytes)) {
    std::optional<std::vector<std::uint8_t>> plain = gunzip(*bytes);
    if (!plain) return Failure{path + " is not a valid gzip-compressed font"};
    *bytes = std::move(*plain);
  }
  Result<PsfFont> parsed = parsePsf(*bytes);
  if (!parsed) return Failure{path + ": " + parsed.failure().what};
  return parsed;
}

}  // namespace

bool pngSupported() {
  return true;
}

Result<std::string> encodePng(const IndexedImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = 16;
  std::array<std::uint8_t, 16 * 3> colormap{};
  for (int i = 0; i < 16; ++i) {
    const Rgb c = vgaColor(i);
    colormap[static_cast<std::size_t>(i) * 3] = c.r;
    colormap[static_cast<std::size_t>(i) * 3 + 1] = c.g;
    colormap[static_cast<std::size_t>(i) * 3 + 2] = c.b;
  }
  // Asked first for the size, libpng then writes into memory of exactly that size.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0,
                                 colormap.data())) {
    return Failure{std::string("PNG encoding failed: ") + png.message};
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0,
                                 colormap.data())) {
    return Failure{std::string("PNG encoding failed: ") + png.message};
  }
  bytes.resize(size);
  return bytes;
}

Result<CodePageFont> loadScreenshotFont(const std::optional<std::string>& path) {
  std::vector<PsfFont> fonts;
  if (path) {
    Result<PsfFont> font = loadPsf(*path);
    if (!font) return font.failure();
    if (font->width != CodePageFont::kWidth || font->height != CodePageFont::kHeight) {
      return Failure{*path + " is a " + std::to_string(font->width) + "x" +
                     std::to_string(font->height) + " font; an 8x16 font is needed"};
    }
    fonts.push_back(std::move(*font));
    return codePageFontFrom(fonts);
  }
  for (const char* directory : kFontDirectories) {
    for (const char* name : kFontNames) {
      // A font missing at one of the places is no failure: the others may have it.
      Result<PsfFont> font = loadPsf(std::string(directory) + "/" + name);
      if (font && font->width == CodePageFont::kWidth && font->height == CodePageFont::kHeight) {
        fonts.push_back(std::move(*font));
      }
    }
  }
  if (fonts.empty()) {
    return Failure{
        "no 8x16 console font found in /usr/share/consolefonts; install the package "
        "console-setup-linux (Debian; kbd elsewhere) or name a PSF font with --font FILE"};
  }
  return codePageFontFrom(fonts);
}

}  // namespace intro
