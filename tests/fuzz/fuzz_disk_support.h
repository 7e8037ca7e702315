#pragma once
// What the disk targets share: every file of a mounted volume read to its end, checked
// against its size and for faults told in words.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "disk/disk_tree.h"
#include "disk/fat_volume.h"
#include "fuzz_support.h"

namespace intro::fuzz {

// Whether an entry before `entry` in its directory has the same DOS name: the first one
// is what an open finds.
inline bool shadowed(const std::vector<DiskEntry>& entries, std::size_t entry) {
  return std::any_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(entry),
                     [&](const DiskEntry& e) {
                       return e.directory == entries[entry].directory &&
                              sameDosName(e.name, entries[entry].name);
                     });
}

inline void readEveryFile(FatVolume& volume) {
  const std::vector<DiskEntry>& entries = volume.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DiskEntry& e = entries[i];
    if (e.isDirectory || shadowed(entries, i)) continue;
    const std::unique_ptr<DiskFileSystem> files = volume.directory(e.directory);
    FileSystem::OpenResult opened = files->openForReading(e.name);
    FUZZ_CHECK(opened.file != nullptr, "every file of a directory opens");
    std::uint64_t total = 0;
    std::uint8_t chunk[4096];
    for (;;) {
      const InputFile::ReadResult r = opened.file->read(chunk);
      if (r.failure) {
        FUZZ_CHECK(r.failure.kind == IoFailure::Kind::critical &&
                       (r.failure.code == critical::kReadFault ||
                        r.failure.code == critical::kSectorNotFound ||
                        r.failure.code == critical::kDataError),
                   "a file fails only as a read fault, a sector not found or a data error");
        FUZZ_CHECK(!files->lastFault().empty() || r.failure.code == critical::kSectorNotFound,
                   "a read fault is told in words");
        break;
      }
      if (r.bytes == 0) {
        FUZZ_CHECK(total == e.size, "a file that ends without a fault ends at its size");
        break;
      }
      total += r.bytes;
      FUZZ_CHECK(total <= e.size, "a file never gives more than its size");
    }
  }
}

}  // namespace intro::fuzz
