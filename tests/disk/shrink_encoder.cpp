// The compressor's table mirrors the decoder's step for step: the string a code makes is
// added when the next code is chosen (so that code may be it), new strings take the
// lowest free code, and a partial clear frees the codes that prefix no other.

#include <array>
#include <unordered_map>

#include "pkzip1_encoders.h"

namespace intro::testing {
namespace {

constexpr unsigned kCodes = 8192;
// Both marks lie above every code, so `prefix_[c] < kCodes` holds just for codes that stand for a
// string with a prefix.
constexpr std::uint16_t kFree = 0xFFFF;
constexpr std::uint16_t kLiteral = 0xFFFE;

class Shrinker {
 public:
  explicit Shrinker(ShrinkOptions options) : options_(options) {
    prefix_.fill(kFree);
    for (unsigned c = 0; c <= 256; ++c) prefix_[c] = kLiteral;
  }

  std::vector<std::uint8_t> run(std::span<const std::uint8_t> data) {
    int previous = -1;
    std::size_t sinceClear = 0;
    for (std::size_t at = 0; at < data.size();) {
      // Adding first lets the match below use the new string at once: "aaa" gives 'a', then 257
      // ("aa") is added and chosen for the other two bytes.
      if (previous >= 0) add(static_cast<unsigned>(previous), data[at]);
      const bool wantClear =
          nextFree_ >= kCodes || (options_.clearEvery != 0 && sinceClear >= options_.clearEvery);
      unsigned code = data[at++];
      // Before a clear the code stays a single byte. Literals survive partialClear, so the next
      // add() has a prefix that still exists; a longer string might have been freed.
      while (!wantClear && at < data.size()) {
        const auto child = children_.find(key(code, data[at]));
        if (child == children_.end()) break;
        code = child->second;
        ++at;
      }
      emit(code);
      previous = static_cast<int>(code);
      ++sinceClear;
      if (wantClear && at < data.size()) {
        control(2);
        partialClear();
        sinceClear = 0;
      }
    }
    return bits_.take();
  }

 private:
  static std::uint32_t key(unsigned prefix, std::uint8_t last) { return prefix << 8 | last; }

  void emit(unsigned code) {
    // Each step is announced at the old width: code 512 needs 10 bits, so at width 9 a control(1)
    // goes out first. A clear does not narrow the width again.
    while (code >= (1u << width_)) {
      control(1);
      ++width_;
    }
    bits_.put(code, width_);
  }

  void control(unsigned what) {
    bits_.put(256, width_);
    bits_.put(what, width_);
  }

  void add(unsigned prefix, std::uint8_t last) {
    if (nextFree_ >= kCodes) return;
    prefix_[nextFree_] = static_cast<std::uint16_t>(prefix);
    last_[nextFree_] = last;
    children_[key(prefix, last)] = static_cast<std::uint16_t>(nextFree_);
    findFree(nextFree_ + 1);
  }

  void findFree(unsigned from) {
    nextFree_ = from;
    while (nextFree_ < kCodes && prefix_[nextFree_] != kFree) ++nextFree_;
  }

  void partialClear() {
    // Prefixes are marked before any code is freed, so only the leaves of this moment go. If 258
    // extends 257, 258 is freed and 257 stays until a later clear.
    std::array<bool, kCodes> isPrefix{};
    for (unsigned c = 257; c < kCodes; ++c) {
      if (prefix_[c] < kCodes) isPrefix[prefix_[c]] = true;
    }
    for (unsigned c = 257; c < kCodes; ++c) {
      if (isPrefix[c] || prefix_[c] == kFree) continue;
      children_.erase(key(prefix_[c], last_[c]));
      prefix_[c] = kFree;
    }
    findFree(257);
  }

  ShrinkOptions options_;
  BitWriter bits_;
  std::array<std::uint16_t, kCodes> prefix_{};
  std::array<std::uint8_t, kCodes> last_{};
  std::unordered_map<std::uint32_t, std::uint16_t> children_;
  unsigned width_ = 9;
  unsigned nextFree_ = 257;
};

}  // namespace

std::vector<std::uint8_t> shrinkBytes(std::span<const std::uint8_t> data, ShrinkOptions options) {
  return Shrinker(options).run(data);
}

}  // namespace intro::testing
