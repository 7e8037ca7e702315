#include "capture/gif_recording.h"

namespace intro {

bool isGifRecording(std::string_view path) {
  return hasEnding(path, ".gif");
}

GifRecorder::GifRecorder(const std::string& path, const CodePageFont& font, ColorDepth depth,
                         SecondsSource clock)
    : path_(path),
      font_(font),
      depth_(depth),
      clock_(std::move(clock)),
      encoder_(IndexedImage::kWidth, IndexedImage::kHeight) {
  if (encoder_.failure()) {
    failure_ = Failure{path_ + ": " + encoder_.failure()->what};
    return;
  }
  file_.emplace(path_);
  failure_ = file_->failure();
  if (failure_) file_.reset();
}

void GifRecorder::frame(const TextScreen& screen, FrameKind kind) {
  if (finished_ || !file_) return;
  const double now = clock_();
  IndexedImage shown = rasterizeVga(screen, font_, depth_);
  // The final frame mostly repeats the finished title screen after the module's checks:
  // the hold counts from when that screen appeared, however long the checks took.
  if (origin_ && kind == FrameKind::final && shown.pixels == pendingShown_.pixels &&
      hasBlinkingCells(screen) == pendingBlinks_) {
    finish(pendingStart_ + kFinalHoldSeconds);
    return;
  }
  // The picture's clock starts at the first frame; each frame ends the one before.
  if (origin_) {
    addSpan(now - *origin_);
  } else {
    origin_ = now;
  }
  const double at = now - *origin_;
  pendingShown_ = std::move(shown);
  pendingBlinks_ = hasBlinkingCells(screen);
  if (pendingBlinks_) pendingHidden_ = rasterizeVga(screen, font_, depth_, BlinkPhase::hidden);
  pendingStart_ = at;
  if (kind == FrameKind::final) finish(at + kFinalHoldSeconds);
}

void GifRecorder::addSpan(double end) {
  if (!pendingBlinks_) {
    addPiece(pendingShown_, pendingStart_);
    return;
  }
  for (const BlinkPiece& piece : blinkPieces(pendingStart_, end)) {
    addPiece(piece.phase == BlinkPhase::shown ? pendingShown_ : pendingHidden_, piece.start);
  }
}

void GifRecorder::addPiece(const IndexedImage& image, double start) {
  if (held_ && held_->image.pixels == image.pixels) return;  // shown on, a longer frame
  const int at = hundredthsAt(start);
  if (held_) flushHeld(at);
  held_ = Held{image, at};
}

void GifRecorder::flushHeld(int end) {
  const int delay = end - held_->start;
  // Shown for less than a hundredth, a frame is not seen: the next one replaces it.
  if (delay <= 0) return;
  PixelRect rect{0, 0, held_->image.width, held_->image.height};
  if (canvas_) rect = changedRect(*canvas_, held_->image);
  // A frame that brings back what a dropped one would have replaced changes nothing, and
  // still has to hold its time.
  if (rect.empty()) rect = {0, 0, 1, 1};
  encoder_.addFrame(held_->image, rect, delay, canvas_ ? &*canvas_ : nullptr);
  canvas_ = std::move(held_->image);
  held_.reset();
  // A failed write stays in the file, and its commit gives it.
  if (!encoder_.failure()) static_cast<void>(file_->write(encoder_.takeBytes()));
}

void GifRecorder::finish(double end) {
  finished_ = true;
  addSpan(end);
  if (held_) flushHeld(hundredthsAt(end));
  encoder_.finish();
  if (encoder_.failure()) return fail(*encoder_.failure());
  static_cast<void>(file_->write(encoder_.takeBytes()));
  if (const Result<void> committed = file_->commit(); !committed) failure_ = committed.failure();
  file_.reset();
}

void GifRecorder::fail(const Failure& reason) {
  failure_ = Failure{path_ + ": " + reason.what, reason.errnoValue};
  file_.reset();  // removes what was written
}

}  // namespace intro
