#include "capture/font_files.h"

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

#include "capture/gunzip.h"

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

// Reads and parses one font file.
Result<PsfFont> loadPsf(const std::string& path) {
  Result<std::vector<std::uint8_t>> bytes = readFile(path);
  if (!bytes) return bytes.failure();
  if (bytes->size() > kMaxFontBytes) return Failure{path + " is too large for a console font"};
  if (isGzip(*bytes)) {
    Result<std::vector<std::uint8_t>> plain = gunzip(*bytes, kMaxFontBytes);
    if (!plain) {
      return Failure{gunzipAvailable() ? path + " is not a valid gzip-compressed font"
                                       : path + ": " + plain.failure().what};
    }
    *bytes = std::move(*plain);
  }
  Result<PsfFont> parsed = parsePsf(*bytes);
  if (!parsed) return Failure{path + ": " + parsed.failure().what};
  return parsed;
}

bool isScreenshotSize(const PsfFont& font) {
  return font.width == CodePageFont::kWidth && font.height == CodePageFont::kHeight;
}

}  // namespace

Result<CodePageFont> loadScreenshotFont(const std::optional<std::string>& path) {
  std::vector<PsfFont> fonts;
  if (path) {
    Result<PsfFont> font = loadPsf(*path);
    if (!font) return font.failure();
    if (!isScreenshotSize(*font)) {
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
      if (font && isScreenshotSize(*font)) fonts.push_back(std::move(*font));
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
