// The PNG side of a build made without libpng: the rest of the program runs as usual,
// and a PNG screenshot is refused with the reason.
#include "capture/png_output.h"

namespace intro {
namespace {
constexpr const char* kWhy = "this build has no PNG support (rebuild with libpng and zlib)";
}

Result<void> pngSupport() {
  return Failure{kWhy};
}

Result<std::string> encodePng(const IndexedImage&) {
  return Failure{kWhy};
}

Result<std::string> encodeRgbPng(int, int, std::span<const std::uint8_t>) {
  return Failure{kWhy};
}

}  // namespace intro
