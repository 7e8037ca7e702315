// Shrink is LZW whose codes start at 9 bits and grow only when the stream says so (code
// 256, then 1); the table is never emptied, but 256 then 2 frees every code that is no
// other code's prefix, and new strings then fill the lowest free codes first.

#include <array>
#include <memory>
#include <string>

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
      : bits_(compressed), size_(size) {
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
    out_.resize(size_);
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
    std::uint8_t first = 0;
    if (prefix_[code] == kFree) {
      // The one code the decoder does not know yet is the one this step makes: the
      // previous string and its own first byte.
      if (code != nextFree_) {
        return shrinkFault("code " + std::to_string(code) + " is above the table");
      }
      first = emit(previous_);
      out_.push_back(first);
    } else {
      first = emit(code);
    }
    if (previous_ != kFree) add(previous_, first);
    previous_ = static_cast<std::uint16_t>(code);
    return {};
  }

  // Appends the string of `code`, giving its first byte. A prefix chain is never longer
  // than the table, as every prefix was made before the codes that name it.
  std::uint8_t emit(unsigned code) {
    unsigned depth = 0;
    while (code != kLiteral && depth < kCodes) {
      stack_[depth++] = last_[code];
      code = prefix_[code];
    }
    for (unsigned i = depth; i > 0; --i) out_.push_back(stack_[i - 1]);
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

  // Which codes a partial clear frees is where decoders have differed: when a freed code
  // is the one read just before the clear, the string the next code makes names it as
  // its prefix, and a later string could take its place under that child. We keep the
  // previous code as a prefix: the compressor had already made the child when it chose
  // to clear, so by its table the previous code was a prefix and stayed, and every
  // string keeps the bytes it had when it was made.
  void partialClear() {
    std::array<bool, kCodes> isPrefix{};
    for (unsigned c = kFirstFree; c < kCodes; ++c) {
      if (prefix_[c] < kCodes) isPrefix[prefix_[c]] = true;
    }
    if (previous_ < kCodes) isPrefix[previous_] = true;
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
