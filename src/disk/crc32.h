#pragma once
// The CRC-32 of ZIP members (the reflected polynomial 0xEDB88320), taken in pieces so a
// member can be checked while it is decoded.

#include <cstdint>
#include <span>

namespace intro {

class Crc32 {
 public:
  void add(std::span<const std::uint8_t> bytes);
  std::uint32_t value() const { return ~state_; }

 private:
  std::uint32_t state_ = 0xFFFFFFFFu;
};

// The CRC-32 of `bytes` in one go.
std::uint32_t crc32Of(std::span<const std::uint8_t> bytes);

}  // namespace intro
