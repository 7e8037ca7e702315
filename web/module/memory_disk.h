#pragma once
// The magazine's directory in a browser: the files the page was given, held in memory.
// Names are found as DOS finds them, whatever their case; a name that is not there is
// "file not found", as on a disk.

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/file_system.h"

namespace intro {

// A file whose bytes are held in memory by its owner, which keeps them while it is open.
class MemoryFile final : public InputFile {
 public:
  explicit MemoryFile(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  ReadResult read(std::span<std::uint8_t> into) override {
    const std::size_t n = std::min(into.size(), bytes_.size() - at_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, into.begin());
    at_ += n;
    return {n, {}};
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
};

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
