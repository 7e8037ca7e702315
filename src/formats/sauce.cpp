#include "formats/sauce.h"

#include <algorithm>

#include "render/palette.h"
#include "render/terminal_controls.h"

namespace intro {
namespace {

constexpr int kColumns = TextScreen::kMaxColumns;
constexpr int kRows = TextScreen::kRows;

// SAUCE's data and file types, and the bits of its flags byte.
constexpr std::uint8_t kDataCharacter = 1, kFileAnsi = 1;
constexpr std::uint8_t kDataBinaryText = 5;
constexpr std::uint8_t kDataXbin = 6;
constexpr std::uint8_t kFlagIceColours = 0x01;
constexpr std::uint8_t kFlagNinePixelLetters = 0x04;  // letter spacing 10b
constexpr std::uint8_t kFlagStretchedAspect = 0x08;   // aspect ratio 01b
constexpr std::string_view kFontName = "IBM VGA";

// XBin's header flags.
constexpr std::uint8_t kXbinPalette = 0x01, kXbinFont = 0x02, kXbinNonBlink = 0x08;

ScreenCell shownCell(const TextScreen& screen, int row, int column) {
  return column <= screen.columns() ? visibleCell(screen, row, column) : ScreenCell{};
}

void putField(std::string& out, std::string_view text, std::size_t width, char pad) {
  const std::size_t used = std::min(text.size(), width);
  out.append(text.substr(0, used));
  out.append(width - used, pad);
}

void putLittle16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void putLittle32(std::string& out, std::uint32_t value) {
  putLittle16(out, value & 0xFFFF);
  putLittle16(out, value >> 16);
}

// The bytes an ANSI reader acts on rather than shows (0 ends a string, 0x1A the file
// before its SAUCE record, ESC a sequence, the rest move the cursor or ring) are written
// as blanks: the screen has no way to show them, and no byte of a disk may act on the
// viewer.
char artCharacter(std::uint8_t code) {
  switch (code) {
    case 0x00:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0C:
    case 0x0D:
    case 0x1A:
    case 0x1B:
      return ' ';
    default:
      return static_cast<char>(code);
  }
}

}  // namespace

bool screenBlinks(const TextScreen& screen) {
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kColumns; ++c)
      if (shownCell(screen, r, c).attribute & 0x80) return true;
  return false;
}

std::string sauceRecord(SauceKind kind, std::size_t fileSize, const TextScreen& screen,
                        const SauceFields& fields) {
  std::string out =
      "\x1a"
      "SAUCE00";
  putField(out, fields.title, 35, ' ');
  putField(out, fields.author, 20, ' ');
  putField(out, fields.group, 20, ' ');
  out.append(8, ' ');  // the date: none, see SauceFields
  // A file past 4 GiB cannot be a screen; the field holds its low bits as SAUCE does.
  putLittle32(out, static_cast<std::uint32_t>(fileSize));
  const bool textKind = kind != SauceKind::xbin;
  switch (kind) {
    case SauceKind::ansi:
      out += static_cast<char>(kDataCharacter);
      out += static_cast<char>(kFileAnsi);
      break;
    case SauceKind::binaryText:
      // A binary text's file type is its width in pairs of columns.
      out += static_cast<char>(kDataBinaryText);
      out += static_cast<char>(kColumns / 2);
      break;
    case SauceKind::xbin:
      out += static_cast<char>(kDataXbin);
      out += '\0';
      break;
  }
  // Width and height. A binary text's width is also in its file type, which is all the
  // record's description asks of it, but viewers take the width from here.
  putLittle16(out, kColumns);
  putLittle16(out, kRows);
  putLittle32(out, 0);  // the third and fourth numbers: unused by these types
  out += '\0';          // no comment block
  std::uint8_t flags = 0;
  // XBin carries its own font and mode in its header; SAUCE defines no flags for it.
  if (textKind) {
    flags = kFlagNinePixelLetters | kFlagStretchedAspect;
    if (!screenBlinks(screen)) flags |= kFlagIceColours;
  }
  out += static_cast<char>(flags);
  putField(out, textKind ? kFontName : std::string_view{}, 22, '\0');
  return out;
}

std::string screenshotAnsiArt(const TextScreen& screen) {
  std::string out;
  int attribute = -1;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const ScreenCell cell = shownCell(screen, r, c);
      if (cell.attribute != attribute) {
        out += control::kCsi;
        out += sgrParameters(cell.attribute, ColorDepth::ansi8);
        out += control::kGraphicRendition;
        attribute = cell.attribute;
      }
      out += artCharacter(cell.character);
    }
  }
  out += control::kResetRendition;
  return out;
}

std::string screenshotXbin(const TextScreen& screen, const CodePageFont& font) {
  std::string out = "XBIN\x1a";
  putLittle16(out, kColumns);
  putLittle16(out, kRows);
  out += static_cast<char>(CodePageFont::kHeight);
  std::uint8_t flags = kXbinPalette | kXbinFont;
  if (!screenBlinks(screen)) flags |= kXbinNonBlink;
  out += static_cast<char>(flags);
  for (int i = 0; i < 16; ++i) {
    // The VGA's digital-to-analogue converter takes 6 bits a channel.
    const Rgb color = vgaColor(i);
    out += static_cast<char>(color.r >> 2);
    out += static_cast<char>(color.g >> 2);
    out += static_cast<char>(color.b >> 2);
  }
  for (const auto& glyph : font.glyphs)
    for (const std::uint8_t row : glyph) out += static_cast<char>(row);
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const ScreenCell cell = shownCell(screen, r, c);
      out += static_cast<char>(cell.character);
      out += static_cast<char>(cell.attribute);
    }
  }
  return out;
}

}  // namespace intro
