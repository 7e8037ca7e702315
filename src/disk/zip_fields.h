#pragma once
// Little-endian fields of ZIP records, read from a span with the bounds checked by the
// caller once per record.

#include <cstddef>
#include <cstdint>
#include <span>

namespace intro::zip_fields {

inline std::uint16_t u16(std::span<const std::uint8_t> at, std::size_t offset) {
  return static_cast<std::uint16_t>(at[offset] | at[offset + 1] << 8);
}

inline std::uint32_t u32(std::span<const std::uint8_t> at, std::size_t offset) {
  return static_cast<std::uint32_t>(u16(at, offset)) |
         static_cast<std::uint32_t>(u16(at, offset + 2)) << 16;
}

inline std::uint64_t u64(std::span<const std::uint8_t> at, std::size_t offset) {
  return static_cast<std::uint64_t>(u32(at, offset)) |
         static_cast<std::uint64_t>(u32(at, offset + 4)) << 32;
}

}  // namespace intro::zip_fields
