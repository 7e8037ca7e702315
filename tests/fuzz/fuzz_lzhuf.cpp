// The LZHUF stream of an advanced TeleDisk image: any bytes at all.
//
// Input: the compressed bytes.
//
// Checked: decoding ends; it gives at most 60 bytes for each bit of input (a match is at
// least one bit of symbol, and at most 60 bytes long); and the bytes do not depend on how
// they are asked for (all at once, or a few at a time), over the first few kilobytes.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "disk/lzhuf.h"
#include "fuzz_support.h"

namespace {

// Enough for every state of the ring and the tree (it is first rebuilt after some 32,000
// symbols, which a few kilobytes of one short code reach); the rest of a long stream
// repeats what its first bytes could do wrong.
constexpr std::size_t kMostOut = std::size_t{1} << 16;
// The reads in pieces cross every way a read can end (inside a match, at a symbol, at the
// end of the stream) within far fewer bytes, so they are compared over these only: the
// whole decoding is what costs.
constexpr std::size_t kComparedInPieces = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace intro;
  const std::span<const std::uint8_t> input(data, size);
  std::vector<std::uint8_t> whole(std::min(kMostOut, 60 * 8 * size + 1));
  whole.resize(LzhufReader(input).read(whole));
  FUZZ_CHECK(whole.size() <= 60 * 8 * size, "at most 60 bytes out for each bit in");
  const std::size_t compared = std::min(whole.size(), kComparedInPieces);
  LzhufReader pieces(input);
  std::vector<std::uint8_t> again;
  std::uint8_t chunk[61];
  for (std::size_t ask = 1; again.size() < compared; ask = ask % 61 + 1) {
    const std::size_t n = pieces.read(std::span(chunk, ask));
    again.insert(again.end(), chunk, chunk + n);
    if (n < ask) break;
  }
  FUZZ_CHECK(again.size() >= compared, "the pieces end no earlier than the whole");
  again.resize(compared);
  FUZZ_CHECK(std::equal(again.begin(), again.end(), whole.begin()),
             "the bytes do not depend on how they are asked for");
  return 0;
}
