// The GIF side of a build made without giflib: the rest of the program runs as usual,
// and a GIF recording is refused with the reason.
#include "capture/gif_output.h"

namespace intro {

struct GifEncoder::State {};

Result<void> gifSupport() {
  return Failure{"this build has no GIF support (rebuild with giflib)"};
}

GifEncoder::GifEncoder(int, int)
    : state_(std::make_unique<State>()), failure_(gifSupport().failure()) {}

GifEncoder::~GifEncoder() = default;

void GifEncoder::addFrame(const IndexedImage&, PixelRect, int, const IndexedImage*) {}

void GifEncoder::putFrame(const IndexedImage&, PixelRect, int, const IndexedImage*) {}

void GifEncoder::finish() {}

std::string GifEncoder::takeBytes() {
  return {};
}

}  // namespace intro
