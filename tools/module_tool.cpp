/*
 * Builds a module's header from a pack request, and reports in words whether a module file would
 * be started. The inspection runs its checks in a fixed order and keeps the first fault; that one
 * value decides which line of the report is marked as refused and what the result line says.
 * Nothing here reads a file or asks the machine: the caller passes in the bytes, the host's
 * resources and whether the code can start.
 */
#include "tools/module_tool.h"

#include <cstdio>

namespace intro::tool {
namespace {

// Pads with zeros to at least the given digits but never cuts: 0x465 with 4 digits gives 0x0465,
// and 0x123 with 2 digits stays 0x123.
std::string hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
  return buffer;
}

std::string line(const std::string& field, const std::string& value, bool ok = true) {
  std::string out = "  " + field;
  // Pads the name so that values start in column 26. A longer name would be cut, so a new field
  // must fit in 24 characters after the indent.
  out.resize(26, ' ');
  out += value;
  if (!ok) out += "  <- refused";
  return out + "\n";
}

std::string verdict(ModuleFault fault) {
  if (fault == ModuleFault::none) return "fit to start\n";
  return "refused with error " + std::to_string(errorNumberOf(fault)) + ": " +
         std::string(describeModuleFault(fault)) + "\n";
}

// The fault is compared with each line's own kind, so at most one of these lines is marked, and
// none when the fault belongs elsewhere.
std::string headerLines(const ModuleHeader& h, const ModuleHost& host, ModuleFault fault) {
  // Bytes outside 0x20 to 0x7E become a dot, so a damaged magic cannot send control characters to
  // the terminal; the hex beside it shows the real values.
  const auto printable = [](std::uint8_t c) { return c >= 0x20 && c < 0x7F ? char(c) : '.'; };
  std::string out;
  out += line("magic",
              std::string("\"") + printable(h.magic[0]) + printable(h.magic[1]) + "\" (" +
                  hex(h.magic[0], 2) + " " + hex(h.magic[1], 2) + ")",
              fault != ModuleFault::magic);
  out +=
      line("format version", std::to_string(h.formatVersion), fault != ModuleFault::formatVersion);
  out += line("run-time revision", hex(h.runtimeRevision, 4) + " " + hex(h.runtimeRevisionPart2, 2),
              fault != ModuleFault::runtimeRevision);
  out += line("memory needed",
              std::to_string(h.memoryKiB) +
                  " KiB (available: " + std::to_string(host.memoryAvailableBytes / 1024) + " KiB)",
              fault != ModuleFault::memory);
  out += line("option flags",
              hex(h.optionFlags, 4) +
                  (h.needsCoprocessor() ? " (needs a coprocessor)" : " (no coprocessor needed)"),
              fault != ModuleFault::coprocessor);
  out += line("shared-block signature", hex(h.blockSignature, 4), fault != ModuleFault::signature);
  // Two faults mark this line: code that is cut short and code that cannot start.
  out += line("code size", std::to_string(h.codeSize) + " bytes",
              fault != ModuleFault::truncatedCode && fault != ModuleFault::codeNotStartable);
  out +=
      line("data size", std::to_string(h.dataSize) + " bytes", fault != ModuleFault::truncatedData);
  out += line("text-constant size", std::to_string(h.textSize) + " bytes",
              fault != ModuleFault::truncatedText);
  return out;
}

}  // namespace

ModuleHeader packHeader(const PackRequest& request, std::uint64_t codeSize, std::uint64_t dataSize,
                        std::uint64_t textSize) {
  ModuleHeader h;
  // The casts keep the low 32 bits, so the caller must have refused larger parts first.
  h.codeSize = static_cast<std::uint32_t>(codeSize);
  h.dataSize = static_cast<std::uint32_t>(dataSize);
  h.textSize = static_cast<std::uint32_t>(textSize);
  // Rounds up to whole KiB: 1024 bytes give 2047 / 1024 = 1, 1025 give 2048 / 1024 = 2, and no
  // bytes give 0. The sum is made in 64 bits, so three parts near 4 GiB do not overflow it.
  const std::uint64_t occupiedKiB = (codeSize + dataSize + textSize + 1023) / 1024;
  // The computed size is used only when the request gives none; a requested 0 is kept as 0.
  h.memoryKiB = request.memoryKiB.value_or(static_cast<std::uint32_t>(occupiedKiB));
  h.optionFlags = request.coprocessor ? kNeedsCoprocessorFlag : 0;
  h.blockSignature = request.signature;
  return h;
}

Inspection inspectModule(std::span<const std::uint8_t> file, const ModuleHost& host,
                         bool codeStartable) {
  Inspection result;
  const std::string size = std::to_string(file.size()) + " bytes";
  result.fault = checkModuleHeader(file, host);
  const std::optional<ModuleHeader> header = ModuleHeader::parse(file);
  // Without a readable header there are no fields to list, so the report has just the length and
  // the verdict.
  if (!header) {
    result.report = line("file length", size, false) + "result: " + verdict(result.fault);
    return result;
  }
  // The later checks run only while no fault is known, so a bad header is not hidden by a wrong
  // length, nor a cut file by code that cannot start.
  if (result.fault == ModuleFault::none) result.fault = checkModuleLength(*header, file.size());
  if (result.fault == ModuleFault::none && !codeStartable) {
    result.fault = ModuleFault::codeNotStartable;
  }
  result.report = headerLines(*header, host, result.fault);
  // The text always gives the caller's answer, but the mark appears only if that is the reason:
  // with a wrong magic, code that cannot start is listed here unmarked.
  result.report += line("code image", codeStartable ? "startable here" : "not startable here",
                        result.fault != ModuleFault::codeNotStartable);
  // Shows the real length beside the one the header implies. It is not marked even for a cut file,
  // as the mark is then on the part that is cut.
  result.report +=
      line("file length", size + " (complete: " + std::to_string(header->fileSize()) + " bytes)");
  result.report += "result: " + verdict(result.fault);
  return result;
}

}  // namespace intro::tool
