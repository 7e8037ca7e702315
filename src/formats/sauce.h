#pragma once
// Art viewers' formats of the screen: the SAUCE record that tells a viewer how a file is
// meant to be shown, the code page 437 ANSI that such viewers read, and XBin, which
// carries its own font and palette so that a viewer shows the screen exactly.
//
// A SAUCE record is 129 bytes appended to a file: the end-of-file mark 0x1A, then the
// 128-byte record (ID "SAUCE", version "00", title, author, group, date, the size of the
// file before it, data and file type, the type's numbers and flags, a font name). The
// flags say 9-pixel letter spacing and the stretched aspect of a VGA text screen on a 4:3
// monitor, and iCE colours (attribute bit 7 a bright background) only where no cell of
// the screen blinks: on this screen bit 7 means blink, and a viewer that took it as a
// background would show another picture.

#include <cstdint>
#include <string>
#include <string_view>

#include "raster/psf_font.h"
#include "runtime/text_screen.h"

namespace intro {

// What a SAUCE record says about the work, each cut to its field (title 35 bytes,
// author and group 20), taken as code page 437 bytes. No date is written: the same
// screen always gives the same bytes.
struct SauceFields {
  std::string title;
  std::string author;
  std::string group;
};

enum class SauceKind { ansi, binaryText, xbin };

// The 129 bytes to append to `fileSize` bytes of `kind` showing `screen`.
std::string sauceRecord(SauceKind kind, std::size_t fileSize, const TextScreen& screen,
                        const SauceFields& fields);

// Whether any visible cell of `screen` has the blink bit.
bool screenBlinks(const TextScreen& screen);

// The screen as art viewers' ANSI: code page 437 bytes (those an ANSI reader acts on, such as
// ESC, 0x1A and the line ends, shown as blanks), the eight
// ANSI colours with bold for bright foregrounds and blink for bit 7, 80 cells a row and
// no line ends (a viewer wraps at the 80 columns its SAUCE record gives, and a line end
// after a full row would count as a second line), ending in SGR reset.
std::string screenshotAnsiArt(const TextScreen& screen);

// The screen as XBin: the 11-byte header (80x25, 16-line font, palette and font inside,
// non-blink only where nothing blinks), the sixteen VGA colours in 6-bit steps, the 256
// glyphs of `font`, then 2000 cells of character and attribute, uncompressed.
std::string screenshotXbin(const TextScreen& screen, const CodePageFont& font);

}  // namespace intro
