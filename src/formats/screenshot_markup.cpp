// The screenshots that carry colour as markup: ANSI SGR sequences and HTML.
#include <cstdio>
#include <optional>

#include "formats/screenshot_formats.h"
#include "render/cp437.h"
#include "render/monochrome.h"
#include "render/terminal_controls.h"

namespace intro {
namespace {

int visibleColumns(const TextScreen& screen) {
  return screen.mode().isText() ? screen.columns() : TextScreen::kMaxColumns;
}

std::string hexColor(int index) {
  const Rgb c = vgaColor(index);
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", c.r, c.g, c.b);
  return out;
}

// Blinking as a VGA blinks: a period of 32 frames of its 70 Hz refresh, the character
// shown in the first half.
constexpr const char* kPageHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"nl\">\n<head>\n<meta charset=\"utf-8\">\n<title>intro</title>\n<style>\n"
    // The page around the screen is not black, so the screen's edges can be seen.
    "html, body { margin: 0; padding: 0; background: #303030; }\n"
    // Rows are blocks exactly one font size high and the glyphs sit edge to edge, so
    // the line-drawing characters of one cell meet those of the next.
    ".screen { display: inline-block; font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", "
    "monospace; font-size: 16px; line-height: 1; letter-spacing: 0; word-spacing: 0; "
    "font-kerning: none; font-variant-ligatures: none; }\n"
    ".screen > div { height: 1em; white-space: pre; }\n"
    ".k { animation: blink 0.457s step-end infinite; }\n"
    "@keyframes blink { 50% { color: transparent; } }\n"
    // A monochrome display's underline: the last of the cell's 16 scan lines, as in the
    // .png, in the glyph's colour (so it blinks with it).
    ".u { display: inline-block; height: 1em; vertical-align: top; background-image: "
    "linear-gradient(to bottom, transparent 15px, currentColor 15px); }\n";

void appendHtmlChar(std::string& out, std::uint8_t code) {
  switch (code) {
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '&':
      out += "&amp;";
      break;
    default:
      out += cp437ToUtf8(code);
  }
}

void openSpan(std::string& out, const CellPaint& paint) {
  out += "<span class=\"f" + std::to_string(paint.foreground) + (paint.blink ? " k" : "") +
         (paint.underline ? " u" : "") + "\">";
}

// The cell backgrounds of a row as one gradient of hard stops, in ch (one cell of a
// monospace font). Painted by the row's block, they all lie under the text of every row,
// so a descender or a frame line reaching into the next row is not painted over.
std::string rowBackground(const TextScreen& screen, int row, ColorDepth depth) {
  std::string stops;
  int runStart = 1;
  const int columns = visibleColumns(screen);
  const auto background = [&](int column) {
    return cellPaint(visibleCell(screen, row, column).attribute, depth).background;
  };
  for (int c = 2; c <= columns + 1; ++c) {
    if (c <= columns && background(c) == background(runStart)) continue;
    if (!stops.empty()) stops += ", ";
    stops += hexColor(background(runStart)) + ' ' + std::to_string(runStart - 1) + "ch " +
             std::to_string(c - 1) + "ch";
    runStart = c;
  }
  if (stops.find(',') == std::string::npos) return hexColor(background(1));
  return "linear-gradient(to right, " + stops + ")";
}

}  // namespace

std::string screenshotAnsi(const TextScreen& screen, ColorDepth depth) {
  std::string out;
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    int attribute = -1;
    for (int c = 1; c <= visibleColumns(screen); ++c) {
      const ScreenCell cell = visibleCell(screen, r, c);
      if (cell.attribute != attribute) {
        out += control::kCsi;
        out += sgrParameters(cell.attribute, depth);
        out += control::kGraphicRendition;
        attribute = cell.attribute;
      }
      out += cp437ToUtf8(cell.character);
    }
    // Reset before the newline, so the colour of one line never runs into the next
    // (nor into the prompt after a `cat`).
    out += control::kResetRendition;
    out += '\n';
  }
  return out;
}

std::string screenshotHtml(const TextScreen& screen, ColorDepth depth) {
  std::string out = kPageHead;
  for (int i = 0; i < 16; ++i)
    out += ".f" + std::to_string(i) + " { color: " + hexColor(i) + "; }\n";
  out += "</style>\n</head>\n<body>\n<div class=\"screen\">\n";
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    out += "<div style=\"background: " + rowBackground(screen, r, depth) + "\">";
    std::optional<CellPaint> open;
    for (int c = 1; c <= visibleColumns(screen); ++c) {
      const ScreenCell cell = visibleCell(screen, r, c);
      CellPaint paint = cellPaint(cell.attribute, depth);
      paint.background = 0;  // the row paints the backgrounds
      if (paint != open) {
        if (open) out += "</span>";
        openSpan(out, paint);
        open = paint;
      }
      appendHtmlChar(out, cell.character);
    }
    out += "</span></div>\n";
  }
  return out + "</div>\n</body>\n</html>\n";
}

}  // namespace intro
