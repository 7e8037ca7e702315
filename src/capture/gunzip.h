#pragma once
// Inflating gzip-compressed data, as console fonts are shipped. It needs zlib; a build
// without it refuses compressed data with the reason.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/result.h"

namespace intro {

// Whether `bytes` begin like a gzip stream.
bool isGzip(std::span<const std::uint8_t> bytes);

// Whether this build can inflate at all (it has zlib).
bool gunzipAvailable();

// The inflated stream. Refused when it is damaged or truncated, when it would come to
// more than `maxBytes` (so a small bomb cannot fill the memory), or when this build has
// no zlib.
Result<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t> bytes, std::size_t maxBytes);

}  // namespace intro
