#pragma once
// intro-module: packs a main module from its parts and inspects module files. The pure
// half, tested without files: the command line and the text of an inspection.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/result.h"
#include "steps/module_header.h"

namespace intro::tool {

struct PackRequest {
  std::string code;
  std::optional<std::string> data;
  std::optional<std::string> text;
  std::optional<std::uint32_t> memoryKiB;  // default: what code, data and text occupy
  bool coprocessor = false;
  std::uint16_t signature = kBlockSignature;
  std::string output;
};

struct Command {
  enum class Kind { help, version, pack, inspect } kind = Kind::help;
  PackRequest pack;
  std::string inspectPath;
};

// A refusal is a one-line reason; the tool then prints the usage and exits with 2.
Result<Command> parseArguments(const std::vector<std::string>& args);
std::string usageText();
std::string helpText();

// The header of a packed module: sizes from the parts, the rest from the request.
ModuleHeader packHeader(const PackRequest& request, std::uint64_t codeSize, std::uint64_t dataSize,
                        std::uint64_t textSize);

// What the hand-over would say of `file` on `host`.
struct Inspection {
  ModuleFault fault = ModuleFault::none;  // the first check that fails
  std::string report;                     // every header field, then the verdict
};

// `codeStartable` tells whether this platform could start the code part of the file.
Inspection inspectModule(std::span<const std::uint8_t> file, const ModuleHost& host,
                         bool codeStartable);

}  // namespace intro::tool
