// intro-web-font OUT [FONT]: writes the 256 glyphs a .png screenshot is drawn with (the
// system's VGA console fonts merged, or FONT as --font takes it) as a PSF1 font in code
// page 437 order, without a Unicode table. The web edition parses it with the same code
// and so draws the same pixels.

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "capture/font_files.h"
#include "raster/psf_font.h"

namespace {

constexpr unsigned char kPsf1Magic[] = {0x36, 0x04};
constexpr unsigned char kPsf1Mode256 = 0x00;  // 256 glyphs, no Unicode table

int fail(const std::string& why) {
  std::fprintf(stderr, "intro-web-font: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return fail("usage: intro-web-font OUT [FONT]");
  const std::string out = argv[1];
  std::optional<std::string> from;
  if (argc == 3) from = argv[2];
  const intro::Result<intro::CodePageFont> loaded = intro::loadScreenshotFont(from);
  if (!loaded) return fail(loaded.failure().what);

  std::string bytes(reinterpret_cast<const char*>(kPsf1Magic), sizeof kPsf1Magic);
  bytes += static_cast<char>(kPsf1Mode256);
  bytes += static_cast<char>(intro::CodePageFont::kHeight);
  for (const auto& glyph : loaded->glyphs) bytes.append(glyph.begin(), glyph.end());
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) return fail("cannot write " + out);
  return 0;
}
