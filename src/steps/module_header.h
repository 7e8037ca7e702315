#pragma once
// The 128-byte header at the start of a main-module file, and the checks a module must
// pass before it may start in the intro's place. Pure: bytes and machine facts in, the
// first failing check out.
//
// Layout, little-endian: 0 magic "rz"; 2 format version (1); 4 run-time revision
// (0x0110); 6 second revision part (0x41); 7 reserved; 8 memory needed in KiB (32 bits);
// 12 option flags (bit 15: needs a numeric coprocessor); 14 reserved; 16 shared-block
// signature; 18 code size; 22 data size; 26 text-constant size (32 bits each); 30 to 127
// reserved. Code, data and text constants follow the header in that order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runtime/run_error.h"
#include "steps/hand_over_block.h"

namespace intro {

inline constexpr std::size_t kModuleHeaderSize = 128;
inline constexpr std::uint16_t kModuleFormatVersion = 1;
inline constexpr std::uint16_t kRuntimeRevision = 0x0110;
inline constexpr std::uint8_t kRuntimeRevisionPart2 = 0x41;
inline constexpr std::uint16_t kNeedsCoprocessorFlag = 0x8000;

struct ModuleHeader {
  std::array<std::uint8_t, 2> magic{'r', 'z'};
  std::uint16_t formatVersion = kModuleFormatVersion;
  std::uint16_t runtimeRevision = kRuntimeRevision;
  std::uint8_t runtimeRevisionPart2 = kRuntimeRevisionPart2;
  std::uint32_t memoryKiB = 0;
  std::uint16_t optionFlags = 0;
  std::uint16_t blockSignature = kBlockSignature;
  std::uint32_t codeSize = 0;
  std::uint32_t dataSize = 0;
  std::uint32_t textSize = 0;

  bool needsCoprocessor() const { return (optionFlags & kNeedsCoprocessorFlag) != 0; }
  // Header plus code, data and text constants: the length of a complete module file.
  std::uint64_t fileSize() const;

  // Reserved bytes are written as zero and never read.
  std::array<std::uint8_t, kModuleHeaderSize> serialize() const;
  // std::nullopt when fewer than 128 bytes are given.
  static std::optional<ModuleHeader> parse(std::span<const std::uint8_t> bytes);
  friend bool operator==(const ModuleHeader&, const ModuleHeader&) = default;
};

// What the machine offers a module.
struct ModuleHost {
  std::uint64_t memoryAvailableBytes = 0;
  bool coprocessorPresent = true;
};

// Every way a module can be refused, in the order the hand-over meets them.
enum class ModuleFault {
  none,
  shortHeader,       // 206: the file is shorter than the header
  magic,             // 206
  formatVersion,     // 206
  runtimeRevision,   // 205: either part
  coprocessor,       // 204: needed and not present
  signature,         // 203: another shared-block layout
  memory,            // 258: needs more than the machine has
  truncatedCode,     // 5
  truncatedData,     // 5
  truncatedText,     // 206
  dataPlacement,     // 7: no room to place the data
  codeNotStartable,  // 206: the platform cannot start the code
};

ErrorNumber errorNumberOf(ModuleFault fault);

// What the check found, in the words of a report: "magic is not \"rz\"", "file ends
// within the data"; "none" for none.
std::string_view describeModuleFault(ModuleFault fault);

// The header checks in their order, then the memory check. `bytes` is the start of the
// file, as much of it as there is.
ModuleFault checkModuleHeader(std::span<const std::uint8_t> bytes, const ModuleHost& host);

// Where a file of `fileSize` bytes with a valid header ends too early, if it does.
ModuleFault checkModuleLength(const ModuleHeader& header, std::uint64_t fileSize);

}  // namespace intro
