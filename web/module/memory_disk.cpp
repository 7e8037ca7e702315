#include "web/memory_disk.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

#include "steps/module_header.h"

namespace intro {
namespace {

std::string upperCase(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

void MemoryDisk::put(std::string_view name, std::vector<std::uint8_t> bytes) {
  // Names differing only in case share one entry, so a later put replaces the earlier bytes.
  files_[upperCase(name)] = std::move(bytes);
}

FileSystem::OpenResult MemoryDisk::openForReading(std::string_view name) {
  const auto it = files_.find(upperCase(name));
  if (it == files_.end()) return {nullptr, IoFailure::os(dos::kFileNotFound)};
  // The opened file refers to the stored bytes, so the disk must outlive it.
  return {std::make_unique<MemoryFile>(it->second), {}};
}

std::vector<std::uint8_t> standInModule() {
  const auto header = ModuleHeader{}.serialize();
  return {header.begin(), header.end()};
}

}  // namespace intro
