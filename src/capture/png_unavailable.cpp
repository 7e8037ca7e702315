// The PNG side of a build made without libpng and zlib: the rest of the program runs as
// usual, and a PNG screenshot is refused with the reason.
#include "capture/png_output.h"

namespace intro {
namespace {
constexpr const char* kWhy = "this build has no PNG support (rebuild with libpng and zlib)";
}

bool pngSupported() {
  return false;
}

Result<std::string> encodePng(const IndexedImage&) {
  return Failure{kWhy};
}

Result<CodePageFont> loadScreenshotFont(const std::optional<std::string>&) {
  return Failure{kWhy};
}

}  // namespace intro
