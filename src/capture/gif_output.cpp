/*
 * Encodes indexed images into GIF bytes held in memory. The constructor writes the screen
 * descriptor, the colour table and the loop extension; addFrame() then splits long delays and
 * putFrame() writes one image each time. giflib hands its output to a callback that appends to a
 * string, which takeBytes() empties between frames. After finish() a last takeBytes() is needed
 * for the closing bytes.
 */
#include "capture/gif_output.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <vector>

#include "render/palette.h"

namespace intro {
namespace {

// giflib accepts only a power of two as the size of a colour table.
constexpr int kColourTableSize = 32;  // 16 colours and the transparent entry need 5 bits
constexpr int kTransparent = 16;
constexpr int kLongestDelay = 65535;

int appendToBuffer(GifFileType* gif, const GifByteType* bytes, int count) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
  // giflib takes a count other than the one it asked for as a write error.
  return count;
}

}  // namespace

// giflib keeps the address of `bytes` as its user data, so this object must stay in place until
// the GIF is closed.
struct GifEncoder::State {
  GifFileType* gif = nullptr;
  std::string bytes;
};

Result<void> gifSupport() {
  return {};
}

GifEncoder::GifEncoder(int width, int height) : state_(std::make_unique<State>()) {
  int code = 0;
  state_->gif = EGifOpen(&state_->bytes, appendToBuffer, &code);
  if (!state_->gif) {
    failure_ = Failure{std::string("GIF encoding failed: ") + GifErrorString(code)};
    return;
  }
  GifFileType* gif = state_->gif;
  std::array<GifColorType, kColourTableSize> colours{};
  for (int i = 0; i < 16; ++i) {
    const Rgb c = vgaColor(i);
    colours[static_cast<std::size_t>(i)] = {c.r, c.g, c.b};
  }
  ColorMapObject* map = GifMakeMapObject(kColourTableSize, colours.data());
  // Has to precede the screen descriptor, since giflib writes the version along with it, and the
  // extensions below belong to GIF89a.
  EGifSetGifVersion(gif, true);
  const bool written = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  // The descriptor call makes its own copy of the map, so this one is freed whether or not it
  // succeeded.
  GifFreeMapObject(map);
  // The application extension that makes viewers loop: sub-block 1, count 0 = for ever.
  static const GifByteType kLoop[] = {1, 0, 0};
  if (!written || EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_OK ||
      EGifPutExtensionBlock(gif, 3, kLoop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK) {
    failure_ = Failure{std::string("GIF encoding failed: ") + GifErrorString(gif->Error)};
  }
}

GifEncoder::~GifEncoder() {
  // Closing still appends to state_->bytes, which is alive here; after finish() the handle is null
  // and is not closed twice.
  if (state_->gif) EGifCloseFile(state_->gif, nullptr);
}

void GifEncoder::addFrame(const IndexedImage& image, PixelRect rect, int delayHundredths,
                          const IndexedImage* canvas) {
  // A delay has 16 bits; a longer one (a run stopped for minutes) goes on in frames
  // that change nothing.
  int delay = delayHundredths;
  // A delay of 70000 becomes the full rectangle for 65535, then a single pixel for 4465, compared
  // with the image itself as that is now on the canvas. The first pass runs even for a delay of 0.
  for (PixelRect part = rect; !failure_; part = {rect.left, rect.top, 1, 1}) {
    const int now = std::min(delay, kLongestDelay);
    putFrame(image, part, now, part == rect ? canvas : &image);
    delay -= now;
    if (delay <= 0) break;
  }
}

void GifEncoder::putFrame(const IndexedImage& image, PixelRect rect, int delayHundredths,
                          const IndexedImage* canvas) {
  GifFileType* gif = state_->gif;
  if (!gif) return;
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delayHundredths;
  // Without a canvas, as for a first frame, there is nothing to show through and every pixel is
  // written in its colour.
  control.TransparentColor = canvas ? kTransparent : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const auto length = static_cast<int>(EGifGCBToExtension(&control, extension));
  // The control block applies to the image that follows it, so it goes out first.
  bool ok =
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, length, extension) == GIF_OK &&
      EGifPutImageDesc(gif, rect.left, rect.top, rect.width, rect.height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<std::size_t>(rect.width));
  for (int y = rect.top; ok && y < rect.top + rect.height; ++y) {
    for (int x = 0; x < rect.width; ++x) {
      const std::uint8_t pixel = image.at(rect.left + x, y);
      line[static_cast<std::size_t>(x)] =
          canvas && canvas->at(rect.left + x, y) == pixel ? kTransparent : pixel;
    }
    ok = EGifPutLine(gif, line.data(), rect.width) == GIF_OK;
  }
  if (!ok) failure_ = Failure{std::string("GIF encoding failed: ") + GifErrorString(gif->Error)};
}

void GifEncoder::finish() {
  if (!state_->gif) return;
  int code = 0;
  // An earlier failure is kept, being nearer to the cause.
  if (EGifCloseFile(state_->gif, &code) != GIF_OK && !failure_) {
    failure_ = Failure{std::string("GIF encoding failed: ") + GifErrorString(code)};
  }
  // Cleared after a failed close too, so that putFrame() and the destructor leave the closed
  // handle alone.
  state_->gif = nullptr;
}

std::string GifEncoder::takeBytes() {
  std::string bytes;
  // The string object itself stays where giflib appends to it; only its contents move out.
  bytes.swap(state_->bytes);
  return bytes;
}

}  // namespace intro
