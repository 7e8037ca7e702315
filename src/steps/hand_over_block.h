#pragma once
// The seven values handed to the main module, and their 18-byte little-endian layout.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace intro {

inline constexpr std::uint16_t kBlockSignature = 0x0464;
inline constexpr std::size_t kHandOverBlockSize = 18;

struct HandOverBlock {
  std::int16_t pixelWidth = 0;
  std::int16_t pixelHeight = 0;
  float graphicsMode = 0.0f;
  std::int16_t displayBits = 0;
  std::int16_t handOverFlag = 0;
  std::int16_t handOverCode = 0;
  float startValue = 0.0f;

  // Offsets 0, 2, 4, 8, 10, 12, 14; no padding.
  std::array<std::uint8_t, kHandOverBlockSize> serialize() const;
  static std::optional<HandOverBlock> parse(std::span<const std::uint8_t> bytes);
  friend bool operator==(const HandOverBlock&, const HandOverBlock&) = default;
};

}  // namespace intro
