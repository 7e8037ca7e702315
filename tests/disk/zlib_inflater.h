/*
 * Decodes a member's raw deflate data with one zlib call over the whole input, and gives back
 * either the decoded bytes or a failure.
 */
#pragma once
// The native deflate for the reader's tests: zlib's raw inflate behind ZipInflater.

#include <zlib.h>

#include "disk/zip_member.h"

namespace intro::testing {

class ZlibInflater final : public ZipInflater {
 public:
  Result<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> compressed,
                                            std::uint64_t size) override {
    z_stream z{};
    // Negative window bits select raw deflate; a ZIP member has no zlib header or checksum around
    // its data, and inflate would reject it otherwise.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Failure{"inflate cannot start"};
    // The spare byte lets a stream that runs one byte past size come back as size + 1 bytes, so
    // the excess can be seen. A longer one fills the buffer before its end and is reported as
    // damaged.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) + 1);
    z.next_in = const_cast<Bytef*>(compressed.data());
    z.avail_in = static_cast<uInt>(compressed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = ::inflate(&z, Z_FINISH);
    // avail_out is the room left over, so this keeps just the bytes written; a short stream gives
    // fewer than size.
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    if (status != Z_STREAM_END) return Failure{"deflated data: the stream is damaged"};
    return out;
  }
};

}  // namespace intro::testing
