/*
 * Parses PSF1 and PSF2 console fonts and merges several of them into one font of 256 code page
 * glyphs. The parsers check the sizes in the header against the data before copying glyphs, then
 * pass the bytes behind the glyphs to a table reader, which maps code points to glyph indices. An
 * empty map means that glyphs are addressed by index, and both lookups depend on this. In the
 * merge the order of the fonts is the order of preference.
 */
#include "raster/psf_font.h"

#include <algorithm>

#include "render/cp437.h"

namespace intro {
namespace {

constexpr std::uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr std::uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr int kPsf1Has512 = 0x01;
constexpr int kPsf1HasTable = 0x02 | 0x04;
constexpr std::uint32_t kPsf2HasTable = 0x01;
// Far above any console font; keeps the size arithmetic small.
constexpr std::uint32_t kMaxGlyphs = 65536;
constexpr std::uint32_t kMaxPixels = 64;

// Reads four bytes from `at` without a bounds check, so the caller must have made sure they exist.
// Widening each byte first keeps the shift by 24 out of signed int.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

Failure refuse(std::string why) {
  return Failure{std::move(why)};
}

// PSF1 tables are 16-bit little-endian code points; 0xFFFE starts the multi-code-point
// sequences of a glyph (not single characters, so skipped), 0xFFFF ends its entry.
void readPsf1Table(std::span<const std::uint8_t> t, PsfFont& font) {
  int glyph = 0;
  bool inSequence = false;
  // An odd last byte is ignored. Stopping at glyphCount keeps every stored index within the
  // bitmaps, even if the table has more entries than the font has glyphs.
  for (std::size_t i = 0; i + 1 < t.size() && glyph < font.glyphCount; i += 2) {
    const char32_t u = t[i] | static_cast<char32_t>(t[i + 1]) << 8;
    if (u == 0xFFFF) {
      ++glyph;
      inSequence = false;
    } else if (u == 0xFFFE) {
      inSequence = true;
    } else if (!inSequence) {
      // emplace() keeps an existing entry, so the first glyph that claims a code point wins.
      font.unicode.emplace(u, glyph);
    }
  }
}

// PSF2 tables are UTF-8; 0xFE starts the sequences, 0xFF ends a glyph's entry.
void readPsf2Table(std::span<const std::uint8_t> t, PsfFont& font) {
  int glyph = 0;
  bool inSequence = false;
  for (std::size_t i = 0; i < t.size() && glyph < font.glyphCount;) {
    const std::uint8_t lead = t[i];
    if (lead == 0xFF || lead == 0xFE) {
      // Only 0xFF moves on to the next glyph; both markers set inSequence, 0xFE to true and 0xFF
      // to false.
      glyph += lead == 0xFF;
      inSequence = lead == 0xFE;
      ++i;
      continue;
    }
    // The lead byte gives the length of the UTF-8 character. One cut off by the end of the table
    // ends the reading, and the entries found so far stay.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > t.size()) break;
    // The mask keeps the payload bits of the lead byte: for E2 96 BA the length is 3, 0x7F >> 3 is
    // 0x0F, and the bytes combine to 0x25BA.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) cp = cp << 6 | (t[i + k] & 0x3F);
    if (!inSequence) font.unicode.emplace(cp, glyph);
    i += length;
  }
}

Result<PsfFont> parsePsf1(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return refuse("truncated PSF1 header");
  PsfFont font;
  const int mode = bytes[2];
  font.width = 8;
  font.height = bytes[3];
  font.bytesPerRow = 1;
  font.glyphCount = mode & kPsf1Has512 ? 512 : 256;
  // PSF1 rows are one byte wide, so a glyph takes as many bytes as it has rows: 512 glyphs of
  // height 16 need 8192 bytes after the 4-byte header.
  const std::size_t size = static_cast<std::size_t>(font.glyphCount) * font.height;
  if (font.height == 0 || bytes.size() < 4 + size) return refuse("truncated PSF1 glyphs");
  font.bitmaps.assign(bytes.begin() + 4, bytes.begin() + 4 + static_cast<std::ptrdiff_t>(size));
  if (mode & kPsf1HasTable) readPsf1Table(bytes.subspan(4 + size), font);
  return font;
}

Result<PsfFont> parsePsf2(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 32) return refuse("truncated PSF2 header");
  const std::uint32_t headerSize = le32(bytes, 8), flags = le32(bytes, 12);
  const std::uint32_t count = le32(bytes, 16), glyphSize = le32(bytes, 20);
  const std::uint32_t height = le32(bytes, 24), width = le32(bytes, 28);
  // These limits come before any multiplication: at most 65536 glyphs of 8 x 64 bytes make 32 MiB,
  // so the 32-bit products below cannot overflow.
  if (count == 0 || count > kMaxGlyphs || width == 0 || width > kMaxPixels || height == 0 ||
      height > kMaxPixels) {
    return refuse("implausible PSF2 sizes");
  }
  // Rows are padded to whole bytes: a width of 9 takes 2 bytes, so a 9x16 glyph has 32.
  const std::uint32_t bytesPerRow = (width + 7) / 8;
  if (glyphSize != bytesPerRow * height) return refuse("PSF2 glyph size does not match");
  const std::size_t size = std::size_t{count} * glyphSize;
  // The header states its own length, so glyphs may start after byte 32. Comparing headerSize with
  // the file size first keeps the subtraction from wrapping.
  if (headerSize < 32 || headerSize > bytes.size() || bytes.size() - headerSize < size) {
    return refuse("truncated PSF2 glyphs");
  }
  PsfFont font;
  font.width = static_cast<int>(width);
  font.height = static_cast<int>(height);
  font.glyphCount = static_cast<int>(count);
  font.bytesPerRow = static_cast<int>(bytesPerRow);
  const auto glyphs = bytes.subspan(headerSize, size);
  font.bitmaps.assign(glyphs.begin(), glyphs.end());
  if (flags & kPsf2HasTable) readPsf2Table(bytes.subspan(headerSize + size), font);
  return font;
}

// Shapes a font may carry under another code point than code page 437's.
char32_t alternative(char32_t cp) {
  switch (cp) {
    case 0x25BA:
      return 0x25B6;  // black right-pointing pointer / triangle
    case 0x25C4:
      return 0x25C0;  // black left-pointing pointer / triangle
    default:
      return cp;
  }
}

// A font without a table is in code page order already: its glyph c is code c.
std::optional<int> glyphOfCode(const PsfFont& font, std::uint8_t code) {
  if (font.unicode.empty()) return font.glyphFor(code);
  const char32_t cp = cp437ToUnicode(code);
  if (const auto glyph = font.glyphFor(cp)) return glyph;
  // Tried only after the exact code point failed, so a font that has both shapes keeps the exact
  // one.
  return font.glyphFor(alternative(cp));
}

}  // namespace

std::optional<int> PsfFont::glyphFor(char32_t cp) const {
  if (unicode.empty()) {
    // Without a table the code point itself is the index, refused from glyphCount on.
    if (cp < static_cast<char32_t>(glyphCount)) return static_cast<int>(cp);
    return std::nullopt;
  }
  if (const auto it = unicode.find(cp); it != unicode.end()) return it->second;
  return std::nullopt;
}

Result<PsfFont> parsePsf(std::span<const std::uint8_t> bytes) {
  // Each length test guards the comparison after it, which reads the whole magic.
  if (bytes.size() >= 4 && std::equal(kPsf2Magic, kPsf2Magic + 4, bytes.begin())) {
    return parsePsf2(bytes);
  }
  if (bytes.size() >= 2 && std::equal(kPsf1Magic, kPsf1Magic + 2, bytes.begin())) {
    return parsePsf1(bytes);
  }
  return refuse("not a PSF font");
}

CodePageFont codePageFontFrom(const std::vector<PsfFont>& fonts) {
  std::vector<const PsfFont*> usable;
  for (const PsfFont& font : fonts) {
    // Fonts of another size are passed over, not scaled; if none is left, the result is returned
    // as it was constructed.
    if (font.width == CodePageFont::kWidth && font.height == CodePageFont::kHeight) {
      usable.push_back(&font);
    }
  }
  CodePageFont out;
  if (usable.empty()) return out;
  const PsfFont& first = *usable.front();
  const auto replacement = first.glyphFor(0xFFFD) ? first.glyphFor(0xFFFD) : first.glyphFor('?');
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const PsfFont* from = &first;
    std::optional<int> glyph;
    for (const PsfFont* font : usable) {
      glyph = glyphOfCode(*font, c);
      if (glyph) {
        from = font;
        break;
      }
    }
    // When no font had the code, `from` still points to the first font, the one the replacement
    // index belongs to.
    if (!glyph) glyph = replacement;
    if (!glyph) continue;  // stays blank
    // The offset counts one byte per row: in a font of height 16, glyph 65 starts at byte 1040.
    const auto* rows = from->bitmaps.data() + static_cast<std::size_t>(*glyph) * from->height;
    std::copy(rows, rows + CodePageFont::kHeight, out.glyphs[c].begin());
  }
  return out;
}

}  // namespace intro
