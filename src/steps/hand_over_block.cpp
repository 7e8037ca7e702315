/*
 * Turns the seven values into their fixed 18 bytes and back, and puts them into numbers and words
 * for whoever shows a block. Writing and reading go through mirrored little-endian helpers and
 * must agree on every offset; a table repeats those offsets for display. The display functions
 * take a position in that table, not a byte offset, so the table, the value list and the switch
 * have to keep one order.
 */
#include "steps/hand_over_block.h"

#include <array>
#include <cstring>

#include "runtime/display_kind.h"

namespace intro {
namespace {

// Splits the unsigned pattern, so a negative value keeps its two's complement form: -2 is 0xFFFE
// and is stored as FE FF.
void put16(std::uint8_t* out, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  out[0] = static_cast<std::uint8_t>(u & 0xFF);
  out[1] = static_cast<std::uint8_t>(u >> 8);
}

// memcpy in place of std::bit_cast, which the WebAssembly build's C++ library lacks.
void putFloat(std::uint8_t* out, float v) {
  std::uint32_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  // Shifts take the low byte first whatever the host's own byte order: 1.0f is 0x3F800000 and is
  // stored as 00 00 80 3F.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// The bytes are joined as a non-negative int, at most 0xFFFF, and only then made signed: FE FF
// gives -2.
std::int16_t get16(const std::uint8_t* in) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[0] | (in[1] << 8)));
}

float getFloat(const std::uint8_t* in) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  float v = 0.0f;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

}  // namespace

std::array<std::uint8_t, kHandOverBlockSize> HandOverBlock::serialize() const {
  std::array<std::uint8_t, kHandOverBlockSize> out{};
  put16(&out[0], pixelWidth);
  put16(&out[2], pixelHeight);
  putFloat(&out[4], graphicsMode);
  put16(&out[8], displayBits);
  put16(&out[10], handOverFlag);
  put16(&out[12], handOverCode);
  putFloat(&out[14], startValue);
  return out;
}

// Only a short input is refused. Bytes after the first 18 are ignored, which lets
// parseHandOverImage pass a whole image, and the field values are not checked.
std::optional<HandOverBlock> HandOverBlock::parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHandOverBlockSize) return std::nullopt;
  const std::uint8_t* in = bytes.data();
  HandOverBlock b;
  b.pixelWidth = get16(in);
  b.pixelHeight = get16(in + 2);
  b.graphicsMode = getFloat(in + 4);
  b.displayBits = get16(in + 8);
  b.handOverFlag = get16(in + 10);
  b.handOverCode = get16(in + 12);
  b.startValue = getFloat(in + 14);
  return b;
}

constexpr std::array<HandOverField, 7> kFields{{
    {0, "pixelWidth"},
    {2, "pixelHeight"},
    {4, "graphicsMode"},
    {8, "displayBits"},
    {10, "handOverFlag"},
    {12, "handOverCode"},
    {14, "startValue"},
}};

// The span views a constant that lives as long as the program, so callers may keep it.
std::span<const HandOverField> handOverFields() {
  return kFields;
}

double handOverFieldValue(const HandOverBlock& b, std::size_t index) {
  // A double holds every 16-bit integer and every float exactly, so one return type serves all the
  // fields.
  const std::array<double, kFields.size()> values = {
      static_cast<double>(b.pixelWidth),   static_cast<double>(b.pixelHeight),
      static_cast<double>(b.graphicsMode), static_cast<double>(b.displayBits),
      static_cast<double>(b.handOverFlag), static_cast<double>(b.handOverCode),
      static_cast<double>(b.startValue)};
  return index < values.size() ? values[index] : 0;
}

std::string handOverFieldMeaning(const HandOverBlock& b, std::size_t index) {
  // Mode 0 stands for no accepted graphics mode and changes the wording of the first three fields.
  const bool graphics = b.graphicsMode != 0.0f;
  switch (index) {
    case 0:
      return graphics ? "width in pixels of the highest graphics mode the display accepted"
                      : "no graphics mode";
    case 1:
      return graphics ? "height in pixels of that mode" : "no graphics mode";
    case 2:
      return graphics ? "the highest graphics mode the display accepted"
                      : "the display accepted no graphics mode";
    case 3:
      if (b.displayBits == equipmentDisplayBits(DisplayKind::vga))
        return "80x25 colour display (equipment list)";
      if (b.displayBits == equipmentDisplayBits(DisplayKind::mda))
        return "monochrome display (equipment list)";
      return "equipment list bits 4 and 5";
    case 4:
      return "always " + std::to_string(kHandOverFlag);
    case 5:
      return "always " + std::to_string(kHandOverCode);
    case 6:
      return "always 0";
    default:
      return "";
  }
}

}  // namespace intro
