#include "steps/hand_over_block.h"

#include <cstring>

namespace intro {
namespace {

void put16(std::uint8_t* out, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  out[0] = static_cast<std::uint8_t>(u & 0xFF);
  out[1] = static_cast<std::uint8_t>(u >> 8);
}

// memcpy in place of std::bit_cast, which the WebAssembly build's C++ library lacks.
void putFloat(std::uint8_t* out, float v) {
  std::uint32_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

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

}  // namespace intro
