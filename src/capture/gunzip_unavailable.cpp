// Gzip for a build made without zlib: compressed data is recognised, and refused with
// the reason.
#include "capture/gunzip.h"

namespace intro {

bool isGzip(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

bool gunzipAvailable() {
  return false;
}

Result<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t>, std::size_t) {
  return Failure{"this build cannot read gzip-compressed files (rebuild with zlib)"};
}

}  // namespace intro
