#pragma once
// Animated GIF pictures of the VGA raster, encoded with giflib. A build without giflib
// still runs, and says so when asked for a GIF.
//
// The picture is 8 bits deep in spirit but 5 in the file: the sixteen VGA colours and
// sixteen unused entries make the global colour table, and entry 16 is the transparent
// one through which a frame lets the previous frames show. Every frame stays on the
// canvas (no disposal), and the picture loops for ever.

#include <memory>
#include <optional>
#include <string>

#include "capture/gif_frames.h"
#include "raster/vga_raster.h"
#include "runtime/result.h"

namespace intro {

// Whether this build writes GIF pictures; if not, why not, as a sentence.
Result<void> gifSupport();

class GifEncoder {
 public:
  // Starts a picture of `width` by `height` pixels; failure() tells when that failed.
  GifEncoder(int width, int height);
  ~GifEncoder();
  GifEncoder(const GifEncoder&) = delete;
  GifEncoder& operator=(const GifEncoder&) = delete;

  // Adds the pixels of `rect` in `image`, shown for `delayHundredths`. With `canvas` (what
  // the picture shows so far), the pixels equal to it are written as transparent, which
  // costs less than their colour. Does nothing after an error. Any delay is kept, also
  // one over the 655.35 s a frame can hold.
  void addFrame(const IndexedImage& image, PixelRect rect, int delayHundredths,
                const IndexedImage* canvas);
  // Ends the picture; nothing is added after it.
  void finish();
  // The bytes encoded since the last call.
  std::string takeBytes();
  // The first failure, "GIF encoding failed: reason"; none while all is well.
  const std::optional<Failure>& failure() const { return failure_; }

 private:
  struct State;
  void putFrame(const IndexedImage& image, PixelRect rect, int delayHundredths,
                const IndexedImage* canvas);
  std::unique_ptr<State> state_;
  std::optional<Failure> failure_;
};

}  // namespace intro
