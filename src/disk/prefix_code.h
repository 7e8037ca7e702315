#pragma once
// A prefix code given by the length of each value's code, as deflate and Implode send
// them: canonical codes (shorter first, then by value), the first bit read being the
// code's highest. Implode's Shannon-Fano codes are the same codes with every bit
// inverted. A length of 0 leaves its value out.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "disk/zip_bits.h"
#include "runtime/result.h"

namespace intro {

enum class CodeBits { canonical, inverted };

class PrefixCode {
 public:
  static constexpr unsigned kMaxLength = 16;

  // Refused, with "WHAT: reason", when a length is over 16 or the lengths ask for more
  // codes than a tree holds; fewer leave codes unused, which decode() reports.
  static Result<PrefixCode> ofLengths(std::span<const std::uint8_t> lengths, CodeBits bits,
                                      const char* what);

  // The next value, or -1 for a code left unused; the reader marks a stream that ends
  // inside a code as cut short.
  int decode(ZipBits& bits) const;

 private:
  static constexpr unsigned kFastBits = 9;
  int decodeSlowly(ZipBits& bits) const;
  void fillFast();

  CodeBits bits_ = CodeBits::canonical;
  std::array<std::uint16_t, kMaxLength + 1> count_{};  // codes of each length
  std::vector<std::uint16_t> symbols_;                 // by length, then by value
  // By the next kFastBits bits: the value in the low 12 bits and its length above,
  // or 0 where the code is longer.
  std::vector<std::uint16_t> fast_;
};

// An Implode tree of `values` values (256 or 64) described at the reader's position: a
// byte giving how many bytes follow less one, then bytes that each give a run of values
// sharing a length (high nibble: values less one; low nibble: length less one). Refused
// when the runs do not give every value exactly one length, or the lengths cannot form
// a tree.
Result<PrefixCode> readShannonFanoTree(ZipBits& bits, unsigned values);

}  // namespace intro
