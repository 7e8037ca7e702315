#pragma once
// Compressors of PKZIP 1's methods, for the tests only: no free tool writes them, so the
// fixtures are made here and held against Info-ZIP's unzip and 7-Zip, which read them.
// Each gives the compressed bytes of a member (what follows its local header).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace intro::testing {

struct ShrinkOptions {
  // A partial clear after this many codes (0: only when the table is full). The clear
  // comes right after a byte code, so that no decoder frees the code the next string
  // names as its prefix (where decoders differ).
  std::size_t clearEvery = 0;
};
std::vector<std::uint8_t> shrinkBytes(std::span<const std::uint8_t> data,
                                      ShrinkOptions options = {});

struct ReduceOptions {
  int factor = 1;             // 1 to 4
  std::size_t setLimit = 32;  // the largest follower set written (0 writes none)
};
std::vector<std::uint8_t> reduceBytes(std::span<const std::uint8_t> data, ReduceOptions options);

struct ImplodeOptions {
  bool bigWindow = false;    // 8K, else 4K: general-purpose bit 1
  bool literalTree = false;  // three trees, else two: bit 2
  std::uint16_t flags() const {
    return static_cast<std::uint16_t>((bigWindow ? 2 : 0) | (literalTree ? 4 : 0));
  }
};
std::vector<std::uint8_t> implodeBytes(std::span<const std::uint8_t> data, ImplodeOptions options);

// The bits of a stream, each byte filled from its lowest bit.
class BitWriter {
 public:
  void put(std::uint32_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) bit((value >> i) & 1u);
  }
  void bit(std::uint32_t b) {
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (b << used_));
    used_ = (used_ + 1) & 7u;
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  unsigned used_ = 0;
};

// Copies for LZ77: the longest earlier match at each position, from a hash of 3 bytes.
struct Match {
  std::size_t length = 0;
  std::size_t distance = 0;
};
class MatchFinder {
 public:
  MatchFinder(std::span<const std::uint8_t> data, std::size_t window, std::size_t longest);
  // The longest match at `at` (length 0 for none), then every position up to `at` is
  // remembered.
  Match find(std::size_t at);
  void skip(std::size_t at);

 private:
  std::span<const std::uint8_t> data_;
  std::size_t window_;
  std::size_t longest_;
  std::vector<std::int64_t> head_;
  std::vector<std::int64_t> previous_;
};

}  // namespace intro::testing
