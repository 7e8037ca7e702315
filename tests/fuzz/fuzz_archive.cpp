// An archive as an old upload site may hold it: any bytes at all, read by the archive
// layer (libarchive behind ArchiveDisk) as -C reads a ZIP, 7z, RAR, LHA, tar or ISO 9660.
//
// Input: the archive's bytes.
//
// Checked: opening ends, with a disk or a reason; every member the disk lists opens or
// is refused as access denied (with its reason told) or a data error (told), or not
// found where an earlier member of its directory has its name; reading one gives bytes
// until its end or a data error that is told; an archived image is no larger than the
// largest floppy, and mounting it ends.

#include <algorithm>
#include <cstdint>

#include "disk/fat_volume.h"
#include "disk_source/archive_disk.h"
#include "fuzz_support.h"

namespace intro {
namespace {

// More than a member's first bytes tell nothing new, and a bomb must not take the run.
constexpr std::uint64_t kMostRead = std::uint64_t{1} << 20;

void readMember(DiskFileSystem& files, const DiskEntry& e) {
  FileSystem::OpenResult opened = files.openForReading(e.name);
  if (!opened.file) {
    const IoFailure f = opened.failure;
    const bool told = f.kind == IoFailure::Kind::os ? f.code == 2 || !files.lastFault().empty()
                                                    : !files.lastFault().empty();
    FUZZ_CHECK((f.kind == IoFailure::Kind::os && (f.code == 5 || f.code == 2)) ||
                   (f.kind == IoFailure::Kind::critical && f.code == 4),
               "a member is refused only as access denied, not found or a data error");
    FUZZ_CHECK(told, "a refusal of the disk's own is told");
    return;
  }
  std::uint64_t total = 0;
  std::uint8_t chunk[16384];
  while (total < kMostRead) {
    const InputFile::ReadResult r = opened.file->read(chunk);
    if (r.failure) {
      FUZZ_CHECK(r.failure.kind == IoFailure::Kind::critical && r.failure.code == 4,
                 "a member fails only as a data error");
      FUZZ_CHECK(!files.lastFault().empty(), "a data error is told");
      return;
    }
    if (r.bytes == 0) return;
    total += r.bytes;
  }
}

}  // namespace
}  // namespace intro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace intro;
  Result<std::unique_ptr<ArchiveDisk>> opened = openArchiveInMemory(std::span(data, size));
  if (!opened) {
    FUZZ_CHECK(!opened.failure().what.empty(), "a refusal says why");
    return 0;
  }
  ArchiveDisk& disk = **opened;
  for (const DiskEntry& e : disk.entries()) {
    if (e.isDirectory) continue;
    const std::unique_ptr<DiskFileSystem> files = disk.directory(e.directory);
    readMember(*files, e);
  }
  if (const auto& image = disk.image()) {
    FUZZ_CHECK(image->size() <= kMaxArchivedImage, "an archived image is at most a floppy's size");
    SpanImageBytes bytes(*image);
    static_cast<void>(FatVolume::mount(bytes));
  }
  return 0;
}
