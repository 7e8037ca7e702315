#include "capture/screenshot.h"

#include <algorithm>
#include <cctype>

#include "capture/atomic_file.h"
#include "capture/png_output.h"
#include "capture/vga_raster.h"
#include "render/cp437.h"
#include "render/frame_renderer.h"

namespace intro {
namespace {

bool endsWith(std::string_view path, std::string_view ending) {
  if (path.size() < ending.size()) return false;
  return std::equal(
      ending.begin(), ending.end(), path.end() - static_cast<long>(ending.size()),
      [](char e, char p) { return std::tolower(static_cast<unsigned char>(p)) == e; });
}

}  // namespace

ScreenshotFormat screenshotFormatOf(std::string_view path) {
  if (endsWith(path, ".bin")) return ScreenshotFormat::bin;
  if (endsWith(path, ".ans")) return ScreenshotFormat::ansi;
  if (endsWith(path, ".html") || endsWith(path, ".htm")) return ScreenshotFormat::html;
  if (endsWith(path, ".png")) return ScreenshotFormat::png;
  return ScreenshotFormat::text;
}

std::string screenshotBin(const TextScreen& screen) {
  std::string out;
  out.reserve(TextScreen::kRows * TextScreen::kMaxColumns * 2);
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    for (int c = 1; c <= TextScreen::kMaxColumns; ++c) {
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

Result<std::string> screenshotBytes(const TextScreen& screen, ScreenshotFormat format,
                                    const ScreenshotStyle& style) {
  switch (format) {
    case ScreenshotFormat::bin:
      return screenshotBin(screen);
    case ScreenshotFormat::ansi:
      return screenshotAnsi(screen, style.depth);
    case ScreenshotFormat::html:
      return screenshotHtml(screen, style.depth);
    case ScreenshotFormat::png: {
      if (!style.font) return Failure{"no font for the PNG screenshot"};
      return encodePng(rasterizeVga(screen, *style.font, style.depth));
    }
    case ScreenshotFormat::text:
      break;
  }
  return screenshotText(screen);
}

void ScreenshotFile::frame(const TextScreen& screen, FrameKind kind) {
  if (kind != FrameKind::final) return;
  const Result<std::string> shot =
      screenshotBytes(screen, screenshotFormatOf(path_), {depth_, font_ ? &*font_ : nullptr});
  if (!shot) {
    failure_ = Failure{path_ + ": " + shot.failure().what};
    return;
  }
  if (Result<void> written = writeFileAtomically(path_, *shot); !written) {
    failure_ = written.failure();
  }
}

}  // namespace intro
