/*
 * Turns the run-length description of an Implode tree into a count of codes per length and a list
 * of values in code order, then decodes values with those two tables alone. read() expands the
 * runs and passes the lengths to ofLengths(), which checks and sorts them; decode() takes one bit
 * at a time until the code falls within the range of its length.
 */
#include "disk/shannon_fano.h"

#include <string>

namespace intro {
namespace {

Failure treeFault(const std::string& why) {
  return Failure{"imploded data: " + why};
}

}  // namespace

Result<ShannonFanoTree> ShannonFanoTree::read(ZipBits& bits, unsigned values) {
  const unsigned runs = bits.take(8) + 1;
  std::vector<std::uint8_t> lengths;
  for (unsigned r = 0; r < runs; ++r) {
    const unsigned run = bits.take(8);
    // A byte of 0x24 gives 3 values of length 5.
    const unsigned count = (run >> 4) + 1;
    // Tested before the insert, so the list never outgrows `values`.
    if (lengths.size() + count > values) {
      return treeFault("a tree description gives more than " + std::to_string(values) + " values");
    }
    lengths.insert(lengths.end(), count, static_cast<std::uint8_t>((run & 0x0F) + 1));
  }
  if (bits.cutShort()) return treeFault("the stream is cut short in a tree description");
  if (lengths.size() != values) {
    return treeFault("a tree description gives " + std::to_string(lengths.size()) + " values of " +
                     std::to_string(values));
  }
  return ofLengths(lengths);
}

Result<ShannonFanoTree> ShannonFanoTree::ofLengths(std::span<const std::uint8_t> lengths) {
  ShannonFanoTree tree;
  for (const std::uint8_t length : lengths) {
    // Also keeps the index into count_ within its 17 entries.
    if (length == 0 || length > kMaxLength) return treeFault("a code length is out of range");
    ++tree.count_[length];
  }
  // Each level holds twice the codes the level above left unused.
  std::int64_t unused = 1;
  for (unsigned length = 1; length <= kMaxLength; ++length) {
    // Lengths 1, 2, 2 leave 1, then 0; three codes of length 1 give 2 - 3 = -1 and are refused. A
    // remainder above zero at the end is accepted.
    unused = unused * 2 - tree.count_[length];
    if (unused < 0) return treeFault("a tree's code lengths cannot form a tree");
  }
  // Lengths 2, 1, 2 for values 0, 1, 2 give the order 1, 0, 2.
  for (unsigned length = 1; length <= kMaxLength; ++length) {
    for (std::size_t value = 0; value < lengths.size(); ++value) {
      if (lengths[value] == length) tree.symbols_.push_back(static_cast<std::uint16_t>(value));
    }
  }
  return tree;
}

int ShannonFanoTree::decode(ZipBits& bits) const {
  unsigned code = 0;   // the canonical code read so far
  unsigned first = 0;  // the first canonical code of this length
  unsigned index = 0;  // where this length's values start in symbols_
  for (unsigned length = 1; length <= kMaxLength; ++length) {
    code |= bits.take(1) ^ 1u;
    const unsigned count = count_[length];
    // `code` is never below `first` here, so the unsigned difference cannot wrap. With lengths 2,
    // 1, 2, the bits 0 and 1 are flipped to 1 and 0: code 1 is past the single code of length 1,
    // then code 2 equals `first` and gives symbols_[1], value 0.
    if (code - first < count) {
      if (bits.cutShort()) return -1;
      return symbols_[index + code - first];
    }
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

}  // namespace intro
