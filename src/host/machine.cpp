#include "host/machine.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace intro {
namespace {
// Code, data and stack of the intro as the original machine would have loaded it.
constexpr unsigned long long kProgramBytes = 64 * 1024;
}  // namespace

unsigned long long availableMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  unsigned long long kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
  }
  return 0;
}

MachineFacts probeMachine() {
  MachineFacts facts;
  facts.osMajorVersion = 5;
  facts.memoryAvailableBytes = availableMemoryBytes();
  // A kernel that reports nothing must not refuse a program that fits anywhere.
  if (facts.memoryAvailableBytes == 0) facts.memoryAvailableBytes = kProgramBytes;
  facts.programNeedsBytes = kProgramBytes;
  facts.coprocessorPresent = true;
  facts.programNeedsCoprocessor = false;
  return facts;
}

EnvLookup processEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

}  // namespace intro
