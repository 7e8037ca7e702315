/*
 * Converts the module header between its 128 bytes and ModuleHeader, and finds the first reason to
 * refuse a module. Parsing judges only the length; checkModuleHeader judges the values, and
 * checkModuleLength then compares the sizes with the real file. Both report a ModuleFault, which
 * the two switch functions turn into an error number or a text.
 */
#include "steps/module_header.h"

#include "steps/byte_order.h"

namespace intro {

// Widening the first size makes the whole sum 64-bit: three sizes of 0xFFFFFFFF give 12884902013
// instead of wrapping.
std::uint64_t ModuleHeader::fileSize() const {
  return kModuleHeaderSize + std::uint64_t{codeSize} + dataSize + textSize;
}

std::array<std::uint8_t, kModuleHeaderSize> ModuleHeader::serialize() const {
  // The braces zero the array, which is what clears the reserved bytes 7, 14, 15 and 30 to 127.
  std::array<std::uint8_t, kModuleHeaderSize> out{};
  out[0] = magic[0];
  out[1] = magic[1];
  le::put16(out, 2, formatVersion);
  le::put16(out, 4, runtimeRevision);
  out[6] = runtimeRevisionPart2;
  le::put32(out, 8, memoryKiB);
  le::put16(out, 12, optionFlags);
  le::put16(out, 16, blockSignature);
  le::put32(out, 18, codeSize);
  le::put32(out, 22, dataSize);
  le::put32(out, 26, textSize);
  return out;
}

std::optional<ModuleHeader> ModuleHeader::parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kModuleHeaderSize) return std::nullopt;
  // The defaults are values that pass the checks, so every field must be overwritten: a forgotten
  // formatVersion would stay 1 and hide a wrong file.
  ModuleHeader h;
  h.magic = {bytes[0], bytes[1]};
  h.formatVersion = le::get16(bytes, 2);
  h.runtimeRevision = le::get16(bytes, 4);
  h.runtimeRevisionPart2 = bytes[6];
  h.memoryKiB = le::get32(bytes, 8);
  h.optionFlags = le::get16(bytes, 12);
  h.blockSignature = le::get16(bytes, 16);
  h.codeSize = le::get32(bytes, 18);
  h.dataSize = le::get32(bytes, 22);
  h.textSize = le::get32(bytes, 26);
  return h;
}

// Several faults share a number, so the fault cannot be recovered from it; describeModuleFault
// keeps them apart.
ErrorNumber errorNumberOf(ModuleFault fault) {
  switch (fault) {
    case ModuleFault::none:
      return 0;
    case ModuleFault::shortHeader:
    case ModuleFault::magic:
    case ModuleFault::formatVersion:
    case ModuleFault::truncatedText:
    case ModuleFault::codeNotStartable:
      return err::kModuleNotFit;
    case ModuleFault::runtimeRevision:
      return err::kModuleRevision;
    case ModuleFault::coprocessor:
      return err::kModuleNeedsCoprocessor;
    case ModuleFault::signature:
      return err::kModuleSignature;
    case ModuleFault::memory:
      return err::kModuleTooBig;
    case ModuleFault::truncatedCode:
    case ModuleFault::truncatedData:
      return err::kIllegalFunctionCall;
    case ModuleFault::dataPlacement:
      return err::kOutOfMemory;
  }
  return err::kModuleNotFit;
}

// The expected values are spelled out in the literals, so a changed constant needs its text
// changed too.
std::string_view describeModuleFault(ModuleFault fault) {
  switch (fault) {
    case ModuleFault::none:
      return "none";
    case ModuleFault::shortHeader:
      return "file shorter than the 128-byte header";
    case ModuleFault::magic:
      return "magic is not \"rz\"";
    case ModuleFault::formatVersion:
      return "format version is not 1";
    case ModuleFault::runtimeRevision:
      return "run-time revision is not 0x0110 0x41";
    case ModuleFault::coprocessor:
      return "needs a numeric coprocessor and none is present";
    case ModuleFault::signature:
      return "shared-block signature is not 0x0464";
    case ModuleFault::memory:
      return "needs more memory than is available";
    case ModuleFault::truncatedCode:
      return "file ends within the code";
    case ModuleFault::truncatedData:
      return "file ends within the data";
    case ModuleFault::truncatedText:
      return "file ends within the text constants";
    case ModuleFault::dataPlacement:
      return "no room to place the data";
    case ModuleFault::codeNotStartable:
      return "code is no image this platform can start";
  }
  return "?";
}

ModuleFault checkModuleHeader(std::span<const std::uint8_t> bytes, const ModuleHost& host) {
  const std::optional<ModuleHeader> parsed = ModuleHeader::parse(bytes);
  if (!parsed) return ModuleFault::shortHeader;
  const ModuleHeader& h = *parsed;
  if (h.magic != ModuleHeader{}.magic) return ModuleFault::magic;
  if (h.formatVersion != kModuleFormatVersion) return ModuleFault::formatVersion;
  if (h.runtimeRevision != kRuntimeRevision || h.runtimeRevisionPart2 != kRuntimeRevisionPart2) {
    return ModuleFault::runtimeRevision;
  }
  if (h.needsCoprocessor() && !host.coprocessorPresent) return ModuleFault::coprocessor;
  if (h.blockSignature != kBlockSignature) return ModuleFault::signature;
  // In 32 bits 4194304 KiB times 1024 would wrap to 0 and pass. A need exactly equal to the
  // available memory is accepted.
  if (std::uint64_t{h.memoryKiB} * 1024 > host.memoryAvailableBytes) return ModuleFault::memory;
  return ModuleFault::none;
}

// The ends are cumulative, so the first one missed names the part cut short. With sizes 1000, 200
// and 50 they are 1128, 1328 and 1378: a file of 1300 bytes gives truncatedData, and one of 1378
// or more gives none, as extra bytes at the end are accepted.
ModuleFault checkModuleLength(const ModuleHeader& header, std::uint64_t fileSize) {
  const std::uint64_t codeEnd = kModuleHeaderSize + std::uint64_t{header.codeSize};
  const std::uint64_t dataEnd = codeEnd + header.dataSize;
  if (fileSize < codeEnd) return ModuleFault::truncatedCode;
  if (fileSize < dataEnd) return ModuleFault::truncatedData;
  if (fileSize < header.fileSize()) return ModuleFault::truncatedText;
  return ModuleFault::none;
}

}  // namespace intro
