// An archive as an old upload site may hold it: any bytes at all, read as -C reads them:
// a ZIP by the disk room's own ZIP reading, a 7z, RAR, LHA, tar or ISO 9660 by the
// archive layer (libarchive), both behind the disk room's rules.
//
// Input: the archive's bytes.
//
// Checked: opening ends, with a disk or a reason; every member the disk lists opens or
// is refused as access denied (with its reason told) or a data error (told); reading one
// gives bytes until its end or a data error that is told; where the archive is played as
// the one image it holds, its files read as an image's do (a fault of a chain, a sector
// past its end).

#include <algorithm>
#include <cstdint>

#include "disk/zip_disk.h"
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
    // Not found only where an image holds two entries of one name, the first of which is
    // what the name finds.
    FUZZ_CHECK((f.kind == IoFailure::Kind::os &&
                (f.code == dos::kAccessDenied || f.code == dos::kFileNotFound)) ||
                   (f.kind == IoFailure::Kind::critical && f.code == critical::kDataError),
               "a member is refused only as access denied, not found or a data error");
    FUZZ_CHECK(f.code == dos::kAccessDenied || !files.lastFault().empty(), "a data error is told");
    return;
  }
  std::uint64_t total = 0;
  std::uint8_t chunk[16384];
  while (total < kMostRead) {
    const InputFile::ReadResult r = opened.file->read(chunk);
    if (r.failure) {
      const int code = r.failure.code;
      FUZZ_CHECK(r.failure.kind == IoFailure::Kind::critical &&
                     (code == critical::kDataError || code == critical::kReadFault ||
                      code == critical::kSectorNotFound),
                 "a member fails only as a data error, or as an image's file does");
      FUZZ_CHECK(code == critical::kSectorNotFound || !files.lastFault().empty(),
                 "a fault of the disk's own is told");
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
  const std::span<const std::uint8_t> bytes(data, size);
  auto file = std::make_shared<SpanImageBytes>(bytes);
  Result<DiskContents> opened =
      looksLikeZip(*file) ? readZipDisk(file) : readArchiveInMemory(bytes);
  if (!opened) {
    FUZZ_CHECK(!opened.failure().what.empty(), "a refusal says why");
    return 0;
  }
  for (const DiskEntry& e : opened->summary.entries) {
    if (e.isDirectory) continue;
    const std::unique_ptr<DiskFileSystem> files = opened->directory(e.directory);
    readMember(*files, e);
  }
  return 0;
}
