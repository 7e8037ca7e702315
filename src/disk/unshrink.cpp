// Shrink is LZW whose codes start at 9 bits and grow only when the stream says so (code
// 256, then 1); the table is never emptied, but 256 then 2 frees every code that is no
// other code's prefix, and new strings then fill the lowest free codes first.

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "disk/lz_copy.h"
#include "disk/zip_bits.h"
#include "disk/zip_methods.h"

namespace intro {
namespace {

constexpr unsigned kCodes = 8192;  // 13 bits
constexpr unsigned kControl = 256;
constexpr unsigned kFirstFree = 257;
constexpr std::uint16_t kFree = 0xFFFF;
constexpr std::uint16_t kLiteral = 0xFFFE;  // a byte code: no prefix

Failure shrinkFault(const std::string& why) {
  return Failure{"shrunk data: " + why};
}

class Unshrinker {
 public:
  Unshrinker(std::span<const std::uint8_t> compressed, std::uint64_t size)
      : bits_(compressed), size_(size), out_(decoderOutput(size)) {
    prefix_.fill(kFree);
    for (unsigned c = 0; c < 256; ++c) {
      prefix_[c] = kLiteral;
      last_[c] = static_cast<std::uint8_t>(c);
    }
    prefix_[kControl] = kLiteral;  // never free, never a prefix
  }

  Result<std::vector<std::uint8_t>> run() {
    while (out_.size() < size_) {
      const unsigned code = bits_.take(width_);
      if (bits_.cutShort()) return shrinkFault("the stream is cut short");
      Result<void> step = code == kControl ? control(bits_.take(width_)) : string(code);
      if (!step) return step.failure();
    }
    out_.resize(static_cast<std::size_t>(size_));  // no more than was made
    return std::move(out_);
  }

 private:
  Result<void> control(unsigned what) {
    if (bits_.cutShort()) return shrinkFault("the stream is cut short");
    if (what == 1) {
      if (width_ == 13) return shrinkFault("the code size grows past 13 bits");
      ++width_;
      return {};
    }
    if (what == 2) {
      partialClear();
      return {};
    }
    return shrinkFault("control code 256 is followed by " + std::to_string(what));
  }

  Result<void> string(unsigned code) {
    if (previous_ == kFree && code >= 256) return shrinkFault("the first code is not a byte");
    int first = 0;
    if (prefix_[code] == kFree) {
      // The one code the decoder does not know yet is the one this step makes: the
      // previous string and its own first byte.
      if (code != nextFree_) {
        return shrinkFault("code " + std::to_string(code) + " is above the table");
      }
      first = emit(previous_);
      if (first >= 0) out_.push_back(static_cast<std::uint8_t>(first));
    } else {
      first = emit(code);
    }
    if (first < 0) return shrinkFault("code " + std::to_string(code) + " has no string");
    if (previous_ != kFree) add(previous_, static_cast<std::uint8_t>(first));
    previous_ = static_cast<std::uint16_t>(code);
    return {};
  }

  // Appends the string of `code`, giving its first byte, or -1 where its prefixes never
  // reach a byte: a string made on a code that a clear freed and a later string took.
  int emit(unsigned code) {
    unsigned depth = 0;
    while (code != kLiteral) {
      if (depth == kCodes || prefix_[code] == kFree) return -1;
      stack_[depth++] = last_[code];
      code = prefix_[code];
    }
    const std::size_t at = out_.size();
    out_.resize(at + depth);
    std::reverse_copy(stack_.begin(), stack_.begin() + depth,
                      out_.begin() + static_cast<std::ptrdiff_t>(at));
    return stack_[depth - 1];
  }

  void add(unsigned prefix, std::uint8_t last) {
    if (nextFree_ >= kCodes) return;  // a full table makes no new strings
    prefix_[nextFree_] = static_cast<std::uint16_t>(prefix);
    last_[nextFree_] = last;
    findFree(nextFree_ + 1);
  }

  void findFree(unsigned from) {
    nextFree_ = from;
    while (nextFree_ < kCodes && prefix_[nextFree_] != kFree) ++nextFree_;
  }

  // A partial clear frees every code above 256 that no string in use names as its
  // prefix. Where decoders differ is a code freed by an earlier clear and not yet made
  // again: Info-ZIP's unzip still counts the prefix it had, so that prefix survives the
  // next clear; 7-Zip counts only strings in use. We read it as 7-Zip does, because a
  // freed code is no string: nothing can reach its old prefix through it, and a clear is
  // there to free exactly the strings nothing reaches. PKZIP clears only a full table,
  // where no code is free and the two readings agree. The code read just before the
  // clear is freed like any other (both decoders do so).
  void partialClear() {
    std::array<bool, kCodes> isPrefix{};
    for (unsigned c = kFirstFree; c < kCodes; ++c) {
      if (prefix_[c] < kCodes) isPrefix[prefix_[c]] = true;
    }
    for (unsigned c = kFirstFree; c < kCodes; ++c) {
      if (!isPrefix[c]) prefix_[c] = kFree;
    }
    findFree(kFirstFree);
  }

  ZipBits bits_;
  std::uint64_t size_;
  std::vector<std::uint8_t> out_;
  std::array<std::uint16_t, kCodes> prefix_{};
  std::array<std::uint8_t, kCodes> last_{};
  std::array<std::uint8_t, kCodes> stack_{};
  unsigned width_ = 9;
  unsigned nextFree_ = kFirstFree;
  std::uint16_t previous_ = kFree;
};

}  // namespace

Result<std::vector<std::uint8_t>> unshrink(std::span<const std::uint8_t> compressed,
                                           std::uint64_t size) {
  auto unshrinker = std::make_unique<Unshrinker>(compressed, size);
  return unshrinker->run();
}

}  // namespace intro
