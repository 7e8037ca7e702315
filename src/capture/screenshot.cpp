/*
 * Turns a text screen into the bytes of one screenshot format and puts them in a file. A
 * ScreenshotFile opens its part file on construction, keeps a copy of the last final screen given
 * to frame, and encodes and writes only in finish. A set file_ means the work is still open: a
 * failed start or the first finish empties it, and from then on frame and finish do nothing.
 */
#include "capture/screenshot.h"

#include "capture/atomic_file.h"
#include "capture/png_output.h"
#include "raster/vga_raster.h"

namespace intro {

namespace {

std::string withSauce(std::string bytes, SauceKind kind, const TextScreen& screen,
                      const SauceFields* sauce) {
  // The size is taken before the record is appended, so the record is told the length of the art
  // alone.
  if (sauce) bytes += sauceRecord(kind, bytes.size(), screen, *sauce);
  return bytes;
}

}  // namespace

Result<std::string> screenshotBytes(const TextScreen& screen, ScreenshotFormat format,
                                    const ScreenshotStyle& style) {
  switch (format) {
    case ScreenshotFormat::bin:
      return withSauce(screenshotBin(screen), SauceKind::binaryText, screen, style.sauce);
    case ScreenshotFormat::ansi:
      // The art viewers' form takes no depth, so style.depth counts here only without a record.
      if (style.sauce)
        return withSauce(screenshotAnsiArt(screen), SauceKind::ansi, screen, style.sauce);
      return screenshotAnsi(screen, style.depth);
    case ScreenshotFormat::xbin:
      if (!style.font) return Failure{"no font for the XBin screenshot"};
      return withSauce(screenshotXbin(screen, *style.font), SauceKind::xbin, screen, style.sauce);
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

ScreenshotFile::ScreenshotFile(std::string path, ColorDepth depth,
                               const std::optional<CodePageFont>& font,
                               std::optional<SauceFields> sauce)
    : path_(std::move(path)), depth_(depth), font_(font), sauce_(std::move(sauce)) {
  // path_ is used because `path` has been moved from by now.
  file_ = std::make_unique<AtomicFile>(path_);
  failure_ = file_->failure();
  if (failure_) file_.reset();
}

void ScreenshotFile::frame(const TextScreen& screen, FrameKind kind) {
  // An error report after a failed start comes as a second final frame: the last wins.
  if (kind == FrameKind::final && file_) final_ = screen;
}

void ScreenshotFile::finish() {
  if (!file_) return;
  // Taken out of the member first, so that a second call returns above and each return below
  // destroys the AtomicFile.
  std::unique_ptr<AtomicFile> file = std::move(file_);
  if (!final_) return;  // no screen to show: the part file goes with `file`
  // An ending that names no format gives plain text. The style's pointers lead into this object's
  // members, which outlive the call.
  const Result<std::string> shot =
      screenshotBytes(*final_, screenshotFormatOf(path_).value_or(ScreenshotFormat::text),
                      {depth_, font_ ? &*font_ : nullptr, sauce_ ? &*sauce_ : nullptr});
  if (!shot) {
    failure_ = Failure{path_ + ": " + shot.failure().what};
    return;
  }
  // A failed write stays in the file, and its commit gives it.
  static_cast<void>(file->write(*shot));
  if (const Result<void> committed = file->commit(); !committed) failure_ = committed.failure();
}

}  // namespace intro
