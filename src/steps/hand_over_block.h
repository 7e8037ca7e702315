#pragma once
// The seven values handed to the main module, and their 18-byte little-endian layout.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace intro {

inline constexpr std::uint16_t kBlockSignature = 0x0464;
inline constexpr std::size_t kHandOverBlockSize = 18;
// What the intro always hands over in handOverFlag and handOverCode.
inline constexpr std::int16_t kHandOverFlag = 1;
inline constexpr std::int16_t kHandOverCode = 67;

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

// The fields as the main module reads them, in block order, for whoever shows a block.
struct HandOverField {
  std::size_t offset;
  std::string_view name;  // as the struct spells it
};
std::span<const HandOverField> handOverFields();

// Field `index` of handOverFields() in `block` (0 for no such field), and what that value
// says in a few words.
double handOverFieldValue(const HandOverBlock& block, std::size_t index);
std::string handOverFieldMeaning(const HandOverBlock& block, std::size_t index);

}  // namespace intro
