#pragma once
// The three methods of PKZIP 1, decoded from a member's compressed bytes. Each gives
// exactly `size` bytes (the member's declared size, which the caller has already held
// against its cap) or the reason it cannot, in a sentence without the member's name.
// Memory grows with the output actually made, never with what a header declares: a few
// bytes that claim gigabytes end as "cut short" once they run out.
//
// A copy that reaches before the first byte of output (Reduce and Implode) gives zeros,
// as the compressors' sliding windows started out zeroed.

#include <cstdint>
#include <span>
#include <vector>

#include "runtime/result.h"

namespace intro {

// Method 1: LZW of 9 to 13 bits with partial clearing.
Result<std::vector<std::uint8_t>> unshrink(std::span<const std::uint8_t> compressed,
                                           std::uint64_t size);

// Methods 2 to 5: `factor` (1 to 4) is the method less one.
Result<std::vector<std::uint8_t>> unreduce(std::span<const std::uint8_t> compressed,
                                           std::uint64_t size, int factor);

// Method 6: the general-purpose flags' bit 1 (an 8K window, else 4K) and bit 2 (three
// trees, the first for literals; else literals are plain bytes).
enum class ImplodeWindow { k4K, k8K };
enum class ImplodeTrees { two, three };
Result<std::vector<std::uint8_t>> explode(std::span<const std::uint8_t> compressed,
                                          std::uint64_t size, ImplodeWindow window,
                                          ImplodeTrees trees);

// Methods 8 and 9: deflate, or Deflate64 (a 64K window, length code 285 taking 16 more
// bits, distance codes 30 and 31). A copy from before the first byte is a fault here, as
// deflate's window starts empty.
enum class DeflateKind { deflate, deflate64 };
Result<std::vector<std::uint8_t>> inflateStream(std::span<const std::uint8_t> compressed,
                                                std::uint64_t size, DeflateKind kind);

}  // namespace intro
