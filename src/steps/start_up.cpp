/*
 * Checks system version, memory and coprocessor in that order and returns the message of the first
 * check that fails, or nullopt.
 */
#include "steps/start_up.h"

namespace intro {

std::optional<std::string_view> startUpRefusal(const MachineFacts& facts) {
  if (facts.osMajorVersion < 2) return "Requires DOS #2.XX/3.XX";
  if (facts.memoryAvailableBytes < facts.programNeedsBytes) {
    return "Program too big to fit in memory";
  }
  if (facts.programNeedsCoprocessor && !facts.coprocessorPresent) {
    return "Missing numeric co-processor";
  }
  return std::nullopt;
}

}  // namespace intro
