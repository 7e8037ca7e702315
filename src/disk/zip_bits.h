#pragma once
// The bits of a PKZIP 1 stream, taken from each byte's lowest bit up, as all three of its
// methods write them. Reading past the last byte gives zeros and marks the stream as cut
// short, so a decoder checks `cutShort()` where it would otherwise trust what it read.

#include <cstddef>
#include <cstdint>
#include <span>

namespace intro {

class ZipBits {
 public:
  explicit ZipBits(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The next `count` bits (at most 24), the first one read in the lowest place.
  std::uint32_t take(unsigned count) {
    while (held_ < count) {
      std::uint32_t next = 0;
      if (position_ < bytes_.size()) {
        next = bytes_[position_];
      } else {
        cutShort_ = true;
      }
      ++position_;
      buffer_ |= next << held_;
      held_ += 8;
    }
    const std::uint32_t value = buffer_ & ((std::uint32_t{1} << count) - 1);
    buffer_ >>= count;
    held_ -= count;
    return value;
  }
  bool cutShort() const { return cutShort_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  std::uint32_t buffer_ = 0;
  unsigned held_ = 0;
  bool cutShort_ = false;
};

}  // namespace intro
