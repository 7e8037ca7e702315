// Reduce is two layers. The outer one codes each byte by the byte before it: a "follower
// set" of up to 32 bytes per byte, sent first, lets a likely next byte be sent as its
// index in that set. The inner one is a run of the resulting bytes in which 144 (DLE)
// starts a copy from up to 4K back, its length and distance split across two or three
// bytes by the factor.

#include <array>
#include <memory>
#include <string>

#include "disk/lz_copy.h"
#include "disk/zip_bits.h"
#include "disk/zip_methods.h"

namespace intro {
namespace {

constexpr std::uint8_t kDle = 144;

Failure reduceFault(const std::string& why) {
  return Failure{"reduced data: " + why};
}

// The fewest bits that hold an index below `count`, with at least one.
unsigned indexBits(unsigned count) {
  unsigned bits = 1;
  while ((1u << bits) < count) ++bits;
  return bits;
}

struct FollowerSets {
  std::array<std::array<std::uint8_t, 64>, 256> byte{};
  std::array<std::uint8_t, 256> count{};
};

Result<void> readFollowerSets(ZipBits& bits, FollowerSets& sets) {
  for (int last = 255; last >= 0; --last) {
    const unsigned count = bits.take(6);
    if (count > 32) return reduceFault("a follower set holds more than 32 bytes");
    sets.count[last] = static_cast<std::uint8_t>(count);
    for (unsigned i = 0; i < count; ++i) {
      sets.byte[last][i] = static_cast<std::uint8_t>(bits.take(8));
    }
  }
  if (bits.cutShort()) return reduceFault("the stream is cut short in its follower sets");
  return {};
}

// The copies of the inner layer, fed one byte of it at a time.
class Expander {
 public:
  Expander(int factor, std::vector<std::uint8_t>& out, std::uint64_t size)
      : shift_(8 - factor), lengthMask_(0xFFu >> factor), out_(out), size_(size) {}

  void feed(std::uint8_t c) {
    switch (state_) {
      case State::plain:
        if (c == kDle) {
          state_ = State::afterDle;
        } else {
          out_.push_back(c);
        }
        return;
      case State::afterDle:
        if (c == 0) {
          out_.push_back(kDle);
          state_ = State::plain;
          return;
        }
        lead_ = c;
        length_ = c & lengthMask_;
        state_ = length_ == lengthMask_ ? State::longLength : State::distance;
        return;
      case State::longLength:
        length_ += c;
        state_ = State::distance;
        return;
      case State::distance:
        copyFromBack(out_, ((lead_ >> shift_) << 8) + c + 1, length_ + 3, size_);
        state_ = State::plain;
        return;
    }
  }

 private:
  enum class State { plain, afterDle, longLength, distance };
  State state_ = State::plain;
  unsigned shift_;
  unsigned lengthMask_;
  unsigned lead_ = 0;
  unsigned length_ = 0;
  std::vector<std::uint8_t>& out_;
  std::uint64_t size_;
};

}  // namespace

Result<std::vector<std::uint8_t>> unreduce(std::span<const std::uint8_t> compressed,
                                           std::uint64_t size, int factor) {
  if (factor < 1 || factor > 4) return reduceFault("the factor is not 1 to 4");
  ZipBits bits(compressed);
  auto sets = std::make_unique<FollowerSets>();
  if (Result<void> read = readFollowerSets(bits, *sets); !read) return read.failure();
  std::vector<std::uint8_t> out = decoderOutput(size);
  Expander expander(factor, out, size);
  std::uint8_t last = 0;
  while (out.size() < size) {
    const unsigned count = sets->count[last];
    if (count == 0 || bits.take(1) == 1) {
      last = static_cast<std::uint8_t>(bits.take(8));
    } else {
      const unsigned index = bits.take(indexBits(count));
      if (index >= count) return reduceFault("a follower index is outside its set");
      last = sets->byte[last][index];
    }
    if (bits.cutShort()) return reduceFault("the stream is cut short");
    expander.feed(last);
  }
  out.resize(static_cast<std::size_t>(size));  // no more than was made
  return out;
}

}  // namespace intro
