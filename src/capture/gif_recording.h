#pragma once
// The whole intro as an animated GIF of the VGA raster (720x400, the pixels of a .png
// screenshot): every frame the intro presents, each shown from its time on the run's
// clock until the next one, the final screen held for kFinalHoldSeconds, then the
// picture starts again. Blinking cells blink at the VGA's rate. Each frame stores only
// the rectangle that changed; a frame that changes nothing adds its time to the one
// before. The file is complete, and under its name, when the final frame has been
// presented: a main module takes the process over right after it.

#include <optional>
#include <string>
#include <string_view>

#include "capture/asciicast.h"
#include "capture/atomic_file.h"
#include "capture/gif_output.h"
#include "capture/output_file.h"
#include "raster/psf_font.h"
#include "raster/vga_raster.h"
#include "runtime/display.h"

namespace intro {

inline constexpr double kFinalHoldSeconds = 3.0;

// Whether a --record FILE asks for a GIF: its name ends in .gif, in any case.
bool isGifRecording(std::string_view path);

class GifRecorder final : public OutputFile {
 public:
  // Creates FILE.part at once, so that failure() tells before the run whether the file
  // can be made. `clock` gives the seconds of each frame (only their differences count).
  // `depth` monochrome draws the cells as a monochrome display shows them.
  GifRecorder(const std::string& path, const CodePageFont& font, ColorDepth depth,
              SecondsSource clock);
  // Takes the frame at the clock's time; the final frame completes the file.
  void frame(const TextScreen& screen, FrameKind kind) override;
  // The final frame has completed the file already.
  void finish() override {}
  // The first failure, "FILE: reason"; none while all is well. A file that could not be
  // written completely is not left behind.
  const std::optional<Failure>& failure() const override { return failure_; }

 private:
  struct Held {
    IndexedImage image;
    int start;  // hundredths of a second on the picture's clock
  };
  void addSpan(double end);  // the pending screen, from its start to `end`
  void addPiece(const IndexedImage& image, double start);
  void flushHeld(int end);
  void finish(double end);
  void fail(const Failure& reason);

  std::string path_;
  CodePageFont font_;
  ColorDepth depth_;
  SecondsSource clock_;
  std::optional<AtomicFile> file_;
  GifEncoder encoder_;
  std::optional<Failure> failure_;
  std::optional<double> origin_;
  bool finished_ = false;
  // The screen last presented, from its time on: both blink phases when it blinks.
  IndexedImage pendingShown_, pendingHidden_;
  bool pendingBlinks_ = false;
  double pendingStart_ = 0;
  // The picture frame whose end is not yet known, and what the viewer shows before it.
  std::optional<Held> held_;
  std::optional<IndexedImage> canvas_;
};

}  // namespace intro
