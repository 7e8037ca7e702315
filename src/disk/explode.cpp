// Implode is LZ77 over a 4K or 8K window with Shannon-Fano coded lengths and distances:
// a 1 bit then a literal (a plain byte, or a value of the literal tree), or a 0 bit then
// a copy: the distance's low 6 bits (7 with the 8K window) as they stand, its high 6 bits
// from the distance tree, and the length from the length tree, where 63 means a byte
// more follows. With the literal tree the shortest copy is 3 bytes, without it 2.

#include <optional>
#include <string>

#include "disk/lz_copy.h"
#include "disk/prefix_code.h"
#include "disk/zip_bits.h"
#include "disk/zip_methods.h"

namespace intro {
namespace {

Failure implodeFault(const std::string& why) {
  return Failure{"imploded data: " + why};
}

// Why a tree gave no value: the stream ended inside the code, or the code is unused.
Failure codeFault(const ZipBits& bits, const char* what) {
  if (bits.cutShort()) return implodeFault("the stream is cut short");
  return implodeFault(std::string("a ") + what + "'s code is not in its tree");
}

struct ImplodeTables {
  std::optional<PrefixCode> literal;
  PrefixCode length;
  PrefixCode distance;
};

Result<ImplodeTables> readTables(ZipBits& bits, ImplodeTrees trees) {
  std::optional<PrefixCode> literal;
  if (trees == ImplodeTrees::three) {
    Result<PrefixCode> read = readShannonFanoTree(bits, 256);
    if (!read) return read.failure();
    literal = std::move(*read);
  }
  Result<PrefixCode> length = readShannonFanoTree(bits, 64);
  if (!length) return length.failure();
  Result<PrefixCode> distance = readShannonFanoTree(bits, 64);
  if (!distance) return distance.failure();
  return ImplodeTables{std::move(literal), std::move(*length), std::move(*distance)};
}

}  // namespace

Result<std::vector<std::uint8_t>> explode(std::span<const std::uint8_t> compressed,
                                          std::uint64_t size, ImplodeWindow window,
                                          ImplodeTrees trees) {
  ZipBits bits(compressed);
  Result<ImplodeTables> tables = readTables(bits, trees);
  if (!tables) return tables.failure();
  const unsigned lowBits = window == ImplodeWindow::k8K ? 7 : 6;
  const unsigned shortest = trees == ImplodeTrees::three ? 3 : 2;
  std::vector<std::uint8_t> out = decoderOutput(size);
  while (out.size() < size) {
    if (bits.take(1) == 1) {
      const int literal =
          tables->literal ? tables->literal->decode(bits) : static_cast<int>(bits.take(8));
      if (literal < 0) return codeFault(bits, "literal");
      out.push_back(static_cast<std::uint8_t>(literal));
    } else {
      const unsigned low = bits.take(lowBits);
      const int high = tables->distance.decode(bits);
      if (high < 0) return codeFault(bits, "distance");
      int length = tables->length.decode(bits);
      if (length < 0) return codeFault(bits, "length");
      if (length == 63) length += static_cast<int>(bits.take(8));
      copyFromBack(out, ((static_cast<std::size_t>(high) << lowBits) | low) + 1,
                   static_cast<std::size_t>(length) + shortest, size);
    }
    if (bits.cutShort()) return implodeFault("the stream is cut short");
  }
  return out;
}

}  // namespace intro
