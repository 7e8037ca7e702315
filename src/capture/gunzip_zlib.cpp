/*
 * Inflates a gzip stream held in memory by running zlib over it in steps of 16384 bytes and
 * gathering the output in a vector.
 */
#include <zlib.h>

#include <array>

#include "capture/gunzip.h"

namespace intro {

bool isGzip(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

bool gunzipAvailable() {
  return true;
}

Result<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t> bytes,
                                         std::size_t maxBytes) {
  const Failure damaged{"not a valid gzip stream"};
  z_stream zs{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer in place of its own.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return damaged;
  zs.next_in = const_cast<Bytef*>(bytes.data());
  zs.avail_in = static_cast<uInt>(bytes.size());
  std::vector<std::uint8_t> out;
  int rc = Z_OK;
  while (rc == Z_OK && out.size() < maxBytes) {
    std::array<Bytef, 16384> chunk;
    zs.next_out = chunk.data();
    zs.avail_out = chunk.size();
    rc = inflate(&zs, Z_NO_FLUSH);
    out.insert(out.end(), chunk.data(), zs.next_out);
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // truncated
  }
  // Released before rc is judged, so that refusal and success both free zlib's state.
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return damaged;
  return out;
}

}  // namespace intro
