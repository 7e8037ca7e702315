#pragma once
// An archive as the magazine's disk, read through libarchive where the build has it
// (Debian: libarchive-dev): ZIP with every method the library reads, LHA, 7z, RAR, tar
// (also compressed with gzip, bzip2 or xz) and ISO 9660. Nothing is ever extracted to
// a file: every open reads the archive again up to its member and then streams that
// member's decompressed bytes, so a large member costs no memory of its size.
//
// Opening checks every member once: an archive the library cannot read to its end is
// damaged; a member whose name climbs out (../, an absolute name, a drive letter) or two
// members of one name (ignoring case) make the archive refused whole. An encrypted
// member, a symbolic or hard link, or a device opens as access denied (75), a member the
// library cannot decompress (PKZIP 1's Shrink, Reduce and Implode) as a data error (72),
// each with its reason told. An archive that holds no R2.ASC and exactly one file of at
// most kMaxArchivedImage bytes hands that file's bytes over, to be opened as an image.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disk/disk_file_system.h"
#include "disk/disk_tree.h"
#include "runtime/result.h"

namespace intro {

// The largest floppy is 2.88M; an archived image larger than this is no floppy.
inline constexpr std::uint64_t kMaxArchivedImage = std::uint64_t{4} << 20;

class ArchiveDisk {
 public:
  virtual ~ArchiveDisk() = default;
  // "ZIP", "7-Zip", "RAR", "LHA", "tar", "ISO 9660"
  virtual const std::string& formatName() const = 0;
  // Every member, with the directories their names imply.
  virtual const std::vector<DiskEntry>& entries() const = 0;
  // The bytes of the one floppy image the archive holds, when it holds one.
  virtual const std::optional<std::vector<std::uint8_t>>& image() const = 0;
  virtual std::unique_ptr<DiskFileSystem> directory(const std::string& path) = 0;
};

// Whether `path` is an archive (by its content); without libarchive, whether it starts
// like one, so that it can be refused with the reason.
bool looksLikeArchive(const std::string& path);

// The archive at `path`, or why it cannot be played.
Result<std::unique_ptr<ArchiveDisk>> openArchive(const std::string& path);

// The same for an archive held in memory, which must outlive the disk (fuzzing, tests).
Result<std::unique_ptr<ArchiveDisk>> openArchiveInMemory(std::span<const std::uint8_t> bytes);

}  // namespace intro
