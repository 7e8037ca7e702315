#pragma once
// A ZIP as the magazine's disk, read by our own ZIP reading (zip_directory.h,
// zip_member.h) natively and in the page alike: every member is handed to the archive
// rules (archive_members.h) with its method, and its bytes are decoded when the intro
// opens it, its CRC-32 checked. A member is decoded whole into memory, so one that
// declares more than kMaxZipMember is listed with that reason and never opened: every
// file of a magazine's disk fits on the largest floppy. An encrypted member, or one of a
// method this program does not read, is listed with the reason and what to do.

#include <cstdint>
#include <memory>

#include "disk/archive_members.h"
#include "disk/disk_contents.h"
#include "disk/image_bytes.h"
#include "disk/zip_member.h"
#include "runtime/result.h"

namespace intro {

inline constexpr std::uint64_t kMaxZipMember = kMaxArchivedImage;

// Whether `file` is a ZIP by its content: a member's local header or an empty archive's
// end record at its start, or (a self-extracting program) a DOS program's "MZ" there and
// a ZIP end record within its last 64 KiB.
bool looksLikeZip(ImageBytes& file);

// What the ZIP in `file` holds, or why it cannot be played. `inflater` (may be null: our
// own) inflates method 8; both are kept alive by the contents.
Result<DiskContents> readZipDisk(std::shared_ptr<ImageBytes> file,
                                 std::shared_ptr<ZipInflater> inflater = nullptr);

}  // namespace intro
