#pragma once
// Screenshots: the screen as the intro leaves it, written when the final frame is
// presented, in the format the file name's ending names (screenshot_formats.h).

#include <memory>
#include <optional>
#include <string>

#include "capture/atomic_file.h"
#include "capture/output_file.h"
#include "formats/sauce.h"
#include "formats/screenshot_formats.h"
#include "raster/psf_font.h"
#include "render/palette.h"

namespace intro {

struct ScreenshotStyle {
  ColorDepth depth = ColorDepth::truecolor;  // the colours of .ans; monochrome for every format
  const CodePageFont* font = nullptr;        // the glyphs of .png and .xb; must be set for them
  // Where set, a .bin, .ans or .xb gets a SAUCE record, and the .ans is the art viewers'
  // code page 437 form (sauce.h) in place of UTF-8 for a terminal.
  const SauceFields* sauce = nullptr;
};

// The file's bytes (PNG encoding is the only step that can fail).
Result<std::string> screenshotBytes(const TextScreen& screen, ScreenshotFormat format,
                                    const ScreenshotStyle& style);

// The screenshot at `path` (whose ending names its format), in `depth` (.ans) or with
// `font` (.png and .xb, which need one), with a SAUCE record of `sauce` where it is set. FILE.part
// is created at once, so that error() tells before the run whether the file can be made; the last
// final frame is written when the file is finished, and a file finished without one is not left
// behind.
class ScreenshotFile final : public OutputFile {
 public:
  ScreenshotFile(std::string path, ColorDepth depth, const std::optional<CodePageFont>& font,
                 std::optional<SauceFields> sauce = std::nullopt);
  void frame(const TextScreen& screen, FrameKind kind) override;
  // Writes the screen and puts the file under its name. Only the first call counts.
  void finish() override;
  const std::optional<Failure>& failure() const override { return failure_; }

 private:
  std::string path_;
  ColorDepth depth_;
  std::optional<CodePageFont> font_;
  std::optional<SauceFields> sauce_;
  std::unique_ptr<AtomicFile> file_;
  std::optional<TextScreen> final_;
  std::optional<Failure> failure_;
};

}  // namespace intro
