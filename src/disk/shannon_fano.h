#pragma once
// A Shannon-Fano tree of Implode, read from its compressed description: a byte giving
// how many bytes follow less one, then bytes that each give a run of values sharing a
// code length (high nibble: values less one; low nibble: length less one). The codes are
// the bitwise complement of canonical Huffman codes for those lengths, their first bit
// read first.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "disk/zip_bits.h"
#include "runtime/result.h"

namespace intro {

class ShannonFanoTree {
 public:
  static constexpr unsigned kMaxLength = 16;

  // The tree of `values` values (256 or 64) described at the reader's position. Refused
  // when the runs do not give every value exactly one length, or the lengths ask for
  // more codes than a tree of 16 levels holds.
  static Result<ShannonFanoTree> read(ZipBits& bits, unsigned values);

  // The lengths of `values` values, checked as `read` checks them.
  static Result<ShannonFanoTree> ofLengths(std::span<const std::uint8_t> lengths);

  // The next value; a code the tree leaves unused, or a stream cut short in the middle
  // of a code, gives -1.
  int decode(ZipBits& bits) const;

 private:
  std::array<std::uint16_t, kMaxLength + 1> count_{};  // codes of each length
  std::vector<std::uint16_t> symbols_;                 // by length, then by value
};

}  // namespace intro
