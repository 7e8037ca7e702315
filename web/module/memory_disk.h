#pragma once
// The magazine's directory in a browser: the files the page was given, held in memory.
// Names are found as DOS finds them, whatever their case; a name that is not there is
// "file not found", as on a disk.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/file_system.h"

namespace intro {

class MemoryDisk final : public FileSystem {
 public:
  void put(std::string_view name, std::vector<std::uint8_t> bytes);
  OpenResult openForReading(std::string_view name) override;

 private:
  std::map<std::string, std::vector<std::uint8_t>> files_;  // by upper-case name
};

// A main-module file with a valid header and no code, data or text: what the page puts
// in place of MAIN.TBC, since no main module runs in a browser.
std::vector<std::uint8_t> standInModule();

}  // namespace intro
