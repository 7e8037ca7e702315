#pragma once
// Module files for the hand-over tests: a header and its three sections as one string.

#include <string>

#include "steps/module_header.h"

namespace intro::testing {

struct ModuleParts {
  std::string code = "#!/bin/sh\nexit 0\n";
  std::string data = "DATA";
  std::string text = "TEXT!";
};

// A header that passes every check on a machine with 640 KiB and a coprocessor.
inline ModuleHeader headerFor(const ModuleParts& parts) {
  ModuleHeader h;
  h.memoryKiB = 64;
  h.codeSize = static_cast<std::uint32_t>(parts.code.size());
  h.dataSize = static_cast<std::uint32_t>(parts.data.size());
  h.textSize = static_cast<std::uint32_t>(parts.text.size());
  return h;
}

inline std::string moduleFile(const ModuleHeader& header, const ModuleParts& parts) {
  const auto bytes = header.serialize();
  return std::string(bytes.begin(), bytes.end()) + parts.code + parts.data + parts.text;
}

}  // namespace intro::testing
