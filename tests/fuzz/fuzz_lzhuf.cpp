// The LZHUF stream of an advanced TeleDisk image: any bytes at all.
//
// Input: the compressed bytes.
//
// Checked: decoding ends; it gives at most 60 bytes for each bit of input (a match is at
// least one bit of symbol, and at most 60 bytes long); and the bytes do not depend on how
// they are asked for (all at once, or a few at a time).

#include <algorithm>
#include <cstdint>
#include <vector>

#include "disk/lzhuf.h"
#include "fuzz_support.h"

namespace {

// Enough for every state of the ring and the tree (it is rebuilt every few thousand
// symbols); the rest of a long stream repeats what its first bytes could do wrong.
constexpr std::size_t kMostOut = std::size_t{1} << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace intro;
  const std::span<const std::uint8_t> input(data, size);
  std::vector<std::uint8_t> whole(kMostOut);
  whole.resize(LzhufReader(input).read(whole));
  FUZZ_CHECK(whole.size() <= 60 * 8 * size, "at most 60 bytes out for each bit in");
  LzhufReader pieces(input);
  std::vector<std::uint8_t> again;
  std::uint8_t chunk[61];
  for (std::size_t ask = 1; again.size() < whole.size(); ask = ask % 61 + 1) {
    const std::size_t n = pieces.read(std::span(chunk, ask));
    again.insert(again.end(), chunk, chunk + n);
    if (n < ask) break;
  }
  again.resize(std::min(again.size(), whole.size()));
  FUZZ_CHECK(again == whole, "the bytes do not depend on how they are asked for");
  return 0;
}
