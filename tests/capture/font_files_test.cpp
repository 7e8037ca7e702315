// Screenshot fonts read from files: plain and gzip-compressed, and each refusal with
// the file it names.
#include "capture/font_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "capture/gunzip.h"
#include "support/temp_dir.h"

namespace intro {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// A PSF1 font without a Unicode table: glyph g is 16 rows of the byte g.
Bytes psf1Font(int height) {
  // The fourth header byte is the glyph height, and each row takes one byte because the glyphs are
  // 8 dots wide. A height of 16 gives 4 + 256 * 16 = 4100 bytes, and a height of 8 gives 2052.
  Bytes b = {0x36, 0x04, 0x00, static_cast<std::uint8_t>(height)};
  for (int g = 0; g < 256; ++g) b.insert(b.end(), height, static_cast<std::uint8_t>(g));
  return b;
}

// Appends the lowest byte first, the order the gzip trailer needs: 4100 (0x1004) becomes 04 10 00
// 00.
void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t crc32(const Bytes& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : data) {
    crc ^= byte;
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
    // is mixed in only when the bit shifted out was 1.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// `data` as a gzip member of one stored (uncompressed) deflate block.
Bytes gzipStored(const Bytes& data) {
  Bytes b = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 0x01};
  // A stored block has a 16-bit length, so `data` may hold at most 65535 bytes; the 4100 of a
  // 16-row font fit.
  const auto length = static_cast<std::uint16_t>(data.size());
  // The length is followed by its complement, both low byte first: 4100 gives 04 10 and then FB
  // EF.
  for (const std::uint16_t v : {length, static_cast<std::uint16_t>(~length)}) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  b.insert(b.end(), data.begin(), data.end());
  // Checksum and size describe the uncompressed bytes, and the checksum must come first.
  put32(b, crc32(data));
  put32(b, static_cast<std::uint32_t>(data.size()));
  return b;
}

std::string saved(const fs::path& path, const Bytes& bytes) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the caller can load it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  return path.string();
}

TEST(FontFiles, PlainAndCompressedFontsGiveTheSameGlyphs) {
  TempDir dir;
  const Result<CodePageFont> plain = loadScreenshotFont(saved(dir.path / "vga.psf", psf1Font(16)));
  ASSERT_TRUE(plain) << plain.failure().what;
  EXPECT_EQ(plain->glyphs[0xB0][0], 0xB0);
  const std::string packed = saved(dir.path / "vga.psf.gz", gzipStored(psf1Font(16)));
  const Result<CodePageFont> compressed = loadScreenshotFont(packed);
  // Without gzip support the result holds no font to compare, so the exact refusal is checked and
  // the test ends here.
  if (!gunzipAvailable()) {
    ASSERT_FALSE(compressed);
    EXPECT_EQ(compressed.failure().what,
              packed + ": this build cannot read gzip-compressed files (rebuild with zlib)");
    return;
  }
  ASSERT_TRUE(compressed) << compressed.failure().what;
  EXPECT_EQ(compressed->glyphs, plain->glyphs);
}

TEST(FontFiles, EachRefusalNamesTheFile) {
  TempDir dir;
  Bytes cut = gzipStored(psf1Font(16));
  // Half of the 4123 bytes keeps the gzip header whole, but the stored block breaks off and the
  // trailer is gone.
  cut.resize(cut.size() / 2);
  const std::string missing = (dir.path / "none.psf").string();
  const std::string small = saved(dir.path / "small.psf", psf1Font(8));
  const std::string damaged = saved(dir.path / "cut.psf.gz", cut);
  const std::string text = saved(dir.path / "text.psf", Bytes{'h', 'i'});
  const std::pair<std::string, std::string> cases[] = {
      {missing, "cannot read font " + missing},
      {small, small + " is a 8x8 font; an 8x16 font is needed"},
      {text, text + ": not a PSF font"},
      {damaged, gunzipAvailable() ? damaged + " is not a valid gzip-compressed font"
                                  : damaged + ": this build cannot read gzip-compressed files "
                                              "(rebuild with zlib)"},
  };
  for (const auto& [path, why] : cases) {
    const Result<CodePageFont> font = loadScreenshotFont(path);
    ASSERT_FALSE(font) << path;
    EXPECT_EQ(font.failure().what, why);
  }
}

}  // namespace
}  // namespace intro
