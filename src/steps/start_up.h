#pragma once
// The checks made before the first step. A refusal is a message for standard output;
// nothing of the screen is touched.

#include <cstdint>
#include <optional>
#include <string_view>

namespace intro {

struct MachineFacts {
  int osMajorVersion = 5;
  std::uint64_t memoryAvailableBytes = 0;
  std::uint64_t programNeedsBytes = 0;
  bool coprocessorPresent = true;
  bool programNeedsCoprocessor = false;  // floating point is emulated when none is present
};

std::optional<std::string_view> startUpRefusal(const MachineFacts& facts);

}  // namespace intro
