#pragma once
// LZHUF as the "advanced" TeleDisk images hold it: LZSS over a 4096-byte ring that starts
// filled with spaces, its literals and match lengths coded by an adaptive Huffman tree of
// 314 symbols, each match's distance by a fixed code for its upper 6 bits and 6 plain
// bits. Bits are read from the high bit of each byte down. The stream has no length of its
// own: it ends where its bytes do, and whoever reads it knows from its own structure how
// much it needs.
//
// Memory is a few kilobytes whatever the input; time is a small constant per byte out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace intro {

// The adaptive Huffman tree shared by the coder's two directions: leaves are the 256
// literals and the 58 match lengths (3 to 60 bytes), the tree is rebuilt with halved
// counts when the root's count reaches 0x8000.
class LzhufTree {
 public:
  static constexpr int kSymbols = 314;
  static constexpr int kNodes = 2 * kSymbols - 1;
  static constexpr int kRoot = kNodes - 1;

  LzhufTree();
  // What `node` leads to: its first child (the second is one further) or, at or past
  // kNodes, the leaf of the symbol (value - kNodes). Decoding starts at descend(kRoot).
  int descend(int node) const { return son_[node]; }
  // The node that holds `symbol`'s leaf, and a node's parent (kRoot's is 0).
  int leafNode(int symbol) const { return parent_[symbol + kNodes]; }
  int parent(int node) const { return parent_[node]; }
  // Counts one more `symbol` and moves it up where its count now belongs.
  void update(int symbol);

 private:
  void rebuild();

  std::array<std::uint32_t, kNodes + 1> freq_{};
  std::array<std::int32_t, kNodes + kSymbols> parent_{};
  std::array<std::int32_t, kNodes> son_{};
};

// The fixed code of a match distance's upper 6 bits, as the decoder finds it: from the
// next 8 bits of the stream, the upper bits (0 to 63) and how many of the 8 the code took.
struct LzhufDistanceCode {
  std::uint8_t upper;
  std::uint8_t length;
};
LzhufDistanceCode lzhufDistanceCode(std::uint8_t next8Bits);

class LzhufReader {
 public:
  explicit LzhufReader(std::span<const std::uint8_t> input);
  // Fills `into` from the front; fewer bytes (or none) where the stream has ended.
  std::size_t read(std::span<std::uint8_t> into);

 private:
  static constexpr std::size_t kRing = 4096;
  static constexpr std::size_t kLongest = 60;

  void refill();
  bool decodeSymbol();
  void put(std::uint8_t b);

  std::span<const std::uint8_t> input_;
  std::size_t at_ = 0;  // the next input byte
  // The next bitCount_ bits of the stream, from the high bit down (the bits below them are
  // the start of a byte not yet counted, or 0).
  std::uint64_t bits_ = 0;
  int bitCount_ = 0;
  bool ended_ = false;
  LzhufTree tree_;
  std::array<std::uint8_t, kRing> ring_{};
  std::size_t ringAt_;
  // A match still being copied out.
  std::size_t copyFrom_ = 0;
  std::size_t copyLeft_ = 0;
};

}  // namespace intro
