#pragma once
// An LZHUF encoder, for the tests only: no free tool writes TeleDisk's advanced images,
// so the tests make them from the normal ones that dsktrans writes, and check that
// dsktrans and floptool both read them back to the same raw image. It shares the
// program's adaptive tree (lzhuf.h), which those two readers check in turn.
//
// Greedy matching over hash chains, distances up to 4036 bytes back (the ring less its
// look-ahead), never into the spaces the ring starts with.

#include <cstdint>
#include <span>
#include <vector>

#include "disk/lzhuf.h"
#include "disk/teledisk.h"

namespace intro::testing {

class LzhufEncoder {
 public:
  std::vector<std::uint8_t> compress(std::span<const std::uint8_t> in) {
    head_.assign(65536, -1);
    previous_.assign(in.size(), -1);
    std::size_t p = 0;
    while (p < in.size()) {
      const auto [length, distance] = longestMatch(in, p);
      if (length >= kShortest) {
        symbol(static_cast<int>(256 + length - kShortest));
        position(distance - 1);
      } else {
        symbol(in[p]);
      }
      const std::size_t step = length >= kShortest ? length : 1;
      for (std::size_t i = 0; i < step; ++i) remember(in, p + i);
      p += step;
    }
    while (count_ != 0) bit(0);
    return std::move(out_);
  }

 private:
  static constexpr std::size_t kShortest = 3;
  static constexpr std::size_t kLongest = 60;
  static constexpr std::size_t kFarthest = 4096 - kLongest;
  static constexpr int kCandidates = 256;

  static std::size_t hash(std::span<const std::uint8_t> in, std::size_t p) {
    return (in[p] * 2654435761u ^ in[p + 1] * 40503u ^ in[p + 2]) % 65536;
  }

  void remember(std::span<const std::uint8_t> in, std::size_t p) {
    if (p + kShortest > in.size()) return;
    const std::size_t h = hash(in, p);
    previous_[p] = head_[h];
    head_[h] = static_cast<std::int64_t>(p);
  }

  std::pair<std::size_t, std::size_t> longestMatch(std::span<const std::uint8_t> in,
                                                   std::size_t p) const {
    if (p + kShortest > in.size()) return {0, 0};
    std::size_t best = 0;
    std::size_t bestDistance = 0;
    std::int64_t c = head_[hash(in, p)];
    for (int tries = 0; c >= 0 && tries < kCandidates;
         ++tries, c = previous_[static_cast<std::size_t>(c)]) {
      const auto from = static_cast<std::size_t>(c);
      if (p - from > kFarthest) break;
      std::size_t n = 0;
      while (n < kLongest && p + n < in.size() && in[from + n] == in[p + n]) ++n;
      if (n > best) {
        best = n;
        bestDistance = p - from;
      }
      if (best == kLongest) break;
    }
    return {best, bestDistance};
  }

  void bit(int b) {
    acc_ = static_cast<std::uint8_t>((acc_ << 1) | b);
    if (++count_ == 8) {
      out_.push_back(acc_);
      acc_ = 0;
      count_ = 0;
    }
  }

  void bits(unsigned value, int n) {
    for (int i = n - 1; i >= 0; --i) bit(static_cast<int>((value >> i) & 1));
  }

  // The leaf's path, gathered from the leaf up and written from the root down.
  void symbol(int s) {
    std::vector<int> path;
    for (int node = tree_.leafNode(s); node != LzhufTree::kRoot; node = tree_.parent(node)) {
      path.push_back(node & 1);
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) bit(*it);
    tree_.update(s);
  }

  void position(std::size_t value) {
    const auto upper = static_cast<std::uint8_t>(value >> 6);
    unsigned first = 0;
    while (lzhufDistanceCode(static_cast<std::uint8_t>(first)).upper != upper) ++first;
    const int length = lzhufDistanceCode(static_cast<std::uint8_t>(first)).length;
    bits(first >> (8 - length), length);
    bits(static_cast<unsigned>(value & 0x3F), 6);
  }

  LzhufTree tree_;
  std::vector<std::int64_t> head_;
  std::vector<std::int64_t> previous_;
  std::vector<std::uint8_t> out_;
  std::uint8_t acc_ = 0;
  int count_ = 0;
};

// The advanced form of a normal TeleDisk image: "td", the header's CRC made again, and
// everything after the header compressed.
inline std::vector<std::uint8_t> teleDiskAdvanced(std::span<const std::uint8_t> normal) {
  std::vector<std::uint8_t> out(normal.begin(), normal.begin() + 12);
  out[0] = 't';
  out[1] = 'd';
  const std::uint16_t crc = teleDiskCrc(std::span<const std::uint8_t>(out).first(10));
  out[10] = static_cast<std::uint8_t>(crc);
  out[11] = static_cast<std::uint8_t>(crc >> 8);
  const std::vector<std::uint8_t> packed = LzhufEncoder().compress(normal.subspan(12));
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

}  // namespace intro::testing
