/*
 * Picks a screenshot format from a file name's ending and turns a screen into two of the formats,
 * raw cells and UTF-8 text. Both writers count rows and columns from 1 and take cells through
 * visibleCell, but on a narrow screen only the raw form is padded.
 */
#include "formats/screenshot_formats.h"

#include "formats/file_ending.h"
#include "render/cp437.h"
#include "render/frame_renderer.h"

namespace intro {

std::optional<ScreenshotFormat> screenshotFormatOf(std::string_view path) {
  if (hasEnding(path, ".bin")) return ScreenshotFormat::bin;
  if (hasEnding(path, ".ans")) return ScreenshotFormat::ansi;
  if (hasEnding(path, ".html") || hasEnding(path, ".htm")) return ScreenshotFormat::html;
  if (hasEnding(path, ".png")) return ScreenshotFormat::png;
  if (hasEnding(path, ".txt")) return ScreenshotFormat::text;
  if (hasEnding(path, ".xb")) return ScreenshotFormat::xbin;
  return std::nullopt;
}

std::string_view screenshotEndings() {
  return ".bin .ans .html .png .txt .xb";
}

std::string screenshotBin(const TextScreen& screen) {
  std::string out;
  out.reserve(TextScreen::kRows * TextScreen::kMaxColumns * 2);
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    for (int c = 1; c <= TextScreen::kMaxColumns; ++c) {
      // Columns past a narrower screen's width get a default cell, so row r starts at byte (r - 1)
      // * 160 at any width.
      const ScreenCell cell = c <= screen.columns() ? visibleCell(screen, r, c) : ScreenCell{};
      out += static_cast<char>(cell.character);
      out += static_cast<char>(cell.attribute);
    }
  }
  return out;
}

std::string screenshotText(const TextScreen& screen) {
  std::string out;
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    for (int c = 1; c <= screen.columns(); ++c)
      out += cp437ToUtf8(visibleCell(screen, r, c).character);
    out += '\n';
  }
  return out;
}

}  // namespace intro
