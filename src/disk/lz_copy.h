#pragma once
// The copy of LZ77 decoders: `length` bytes from `distance` back, onto the output's end,
// never past `size`. Bytes from before the first one are zeros, as PKZIP's windows
// started out zeroed (deflate refuses such a copy before making it).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace intro {

// A decoder's output, with room for the declared size made at once up to the largest
// floppy's (4 MiB): an .imz's image is then held once while it is decoded, not half
// again as a vector that doubles. Past that it grows with what is decoded, so a header
// that declares gigabytes costs no more.
inline std::vector<std::uint8_t> decoderOutput(std::uint64_t size) {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, std::uint64_t{4} << 20)));
  return out;
}

inline void copyFromBack(std::vector<std::uint8_t>& out, std::size_t distance, std::size_t length,
                         std::uint64_t size) {
  const std::size_t at = out.size();
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size - at));
  out.resize(at + length);
  std::uint8_t* bytes = out.data();
  std::size_t i = 0;
  for (; i < length && at + i < distance; ++i) bytes[at + i] = 0;
  for (; i < length; ++i) bytes[at + i] = bytes[at + i - distance];
}

}  // namespace intro
