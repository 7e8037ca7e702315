#pragma once
// The bits of a ZIP method's stream, taken from each byte's lowest bit up, as PKZIP 1's
// methods and deflate write them. Reading past the last byte gives zeros and marks the
// stream as cut short, so a decoder checks `cutShort()` where it would otherwise trust
// what it read; a peek past the end marks nothing until the bits are dropped.

#include <cstddef>
#include <cstdint>
#include <span>

namespace intro {

class ZipBits {
 public:
  explicit ZipBits(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The next `count` bits (at most 24), the first one in the lowest place, left unread.
  std::uint32_t peek(unsigned count) {
    while (held_ < count) {
      const std::uint32_t next = position_ < bytes_.size() ? bytes_[position_] : 0;
      ++position_;
      buffer_ |= next << held_;
      held_ += 8;
    }
    return buffer_ & ((std::uint32_t{1} << count) - 1);
  }
  // Reads `count` bits that peek() has made ready.
  void drop(unsigned count) {
    buffer_ >>= count;
    held_ -= count;
    consumed_ += count;
  }
  std::uint32_t take(unsigned count) {
    const std::uint32_t value = peek(count);
    drop(count);
    return value;
  }
  // Skips to the start of the next byte (deflate's stored blocks start there).
  void alignToByte() { drop(held_ % 8); }

  bool cutShort() const { return consumed_ > std::uint64_t{bytes_.size()} * 8; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  std::uint32_t buffer_ = 0;
  unsigned held_ = 0;
  std::uint64_t consumed_ = 0;
};

}  // namespace intro
