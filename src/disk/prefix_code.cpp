#include "disk/prefix_code.h"

#include <string>

namespace intro {

Result<PrefixCode> PrefixCode::ofLengths(std::span<const std::uint8_t> lengths, CodeBits bits,
                                         const char* what) {
  PrefixCode code;
  code.bits_ = bits;
  for (const std::uint8_t length : lengths) {
    if (length > kMaxLength) return Failure{std::string(what) + ": a code length over 16"};
    if (length != 0) ++code.count_[length];
  }
  // Each level holds twice the codes the level above left unused.
  std::int64_t unused = 1;
  for (unsigned length = 1; length <= kMaxLength; ++length) {
    unused = unused * 2 - code.count_[length];
    if (unused < 0) return Failure{std::string(what) + ": code lengths that cannot form a tree"};
  }
  for (unsigned length = 1; length <= kMaxLength; ++length) {
    for (std::size_t value = 0; value < lengths.size(); ++value) {
      if (lengths[value] == length) code.symbols_.push_back(static_cast<std::uint16_t>(value));
    }
  }
  code.fillFast();
  return code;
}

// Every code of up to kFastBits bits, indexed by its bits in the order they are read
// (first in the lowest place) and by every continuation.
void PrefixCode::fillFast() {
  fast_.assign(std::size_t{1} << kFastBits, 0);
  unsigned next = 0;  // the canonical code of the value at `index`
  std::size_t index = 0;
  for (unsigned length = 1; length <= kMaxLength; ++length) {
    for (unsigned i = 0; i < count_[length]; ++i, ++index, ++next) {
      if (length > kFastBits) continue;
      unsigned read = 0;  // the code's bits as read: highest first, into the lowest place
      for (unsigned b = 0; b < length; ++b) {
        const unsigned bit = (next >> (length - 1 - b)) & 1u;
        read |= (bits_ == CodeBits::inverted ? bit ^ 1u : bit) << b;
      }
      for (unsigned rest = 0; rest < (1u << (kFastBits - length)); ++rest) {
        fast_[read | rest << length] = static_cast<std::uint16_t>(symbols_[index] | length << 12);
      }
    }
    next <<= 1;
  }
}

int PrefixCode::decode(ZipBits& bits) const {
  const std::uint16_t entry = fast_[bits.peek(kFastBits)];
  if (entry == 0) return decodeSlowly(bits);
  bits.drop(entry >> 12);
  return entry & 0x0FFF;
}

int PrefixCode::decodeSlowly(ZipBits& bits) const {
  const std::uint32_t flip = bits_ == CodeBits::inverted ? 1u : 0u;
  unsigned code = 0;   // the canonical code read so far
  unsigned first = 0;  // the first canonical code of this length
  unsigned index = 0;  // where this length's values start in symbols_
  for (unsigned length = 1; length <= kMaxLength; ++length) {
    code |= bits.take(1) ^ flip;
    const unsigned count = count_[length];
    if (code - first < count) return symbols_[index + code - first];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

Result<PrefixCode> readShannonFanoTree(ZipBits& bits, unsigned values) {
  const auto fault = [](const std::string& why) { return Failure{"imploded data: " + why}; };
  const unsigned runs = bits.take(8) + 1;
  std::vector<std::uint8_t> lengths;
  for (unsigned r = 0; r < runs; ++r) {
    const unsigned run = bits.take(8);
    const unsigned count = (run >> 4) + 1;
    if (lengths.size() + count > values) {
      return fault("a tree description gives more than " + std::to_string(values) + " values");
    }
    lengths.insert(lengths.end(), count, static_cast<std::uint8_t>((run & 0x0F) + 1));
  }
  if (bits.cutShort()) return fault("the stream is cut short in a tree description");
  if (lengths.size() != values) {
    return fault("a tree description gives " + std::to_string(lengths.size()) + " values of " +
                 std::to_string(values));
  }
  return PrefixCode::ofLengths(lengths, CodeBits::inverted, "imploded data");
}

}  // namespace intro
