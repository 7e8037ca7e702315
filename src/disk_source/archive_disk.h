#pragma once
// An archive as the magazine's disk, read through libarchive where the build has it
// (Debian: libarchive-dev): ZIP with every method the library reads, LHA, 7z, RAR, tar
// (also compressed with gzip, bzip2 or xz) and ISO 9660. The library is the system's
// shared one, loaded when the first archive is read; where it cannot be loaded, an
// archive is refused with the reason and the package to install. Nothing is extracted to
// a file: every open reads the archive again up to its member and then streams that
// member's decompressed bytes, so a large member costs no memory of its size.
//
// This adapter only reads: opening reads every member's header once (an archive the
// library cannot read to its end is damaged) and hands what it finds to the disk room's
// rules (disk/archive_members.h), which refuse, list and open the members. An encrypted
// member is one whose bytes cannot be had; a member the library cannot decompress
// (PKZIP 1's Shrink, Reduce and Implode) fails as a data error with what to do told.

#include <cstdint>
#include <span>
#include <string>

#include "disk/disk_contents.h"
#include "runtime/result.h"

namespace intro {

// Whether `path` is an archive (by its content); without libarchive, whether it starts
// like one, so that it can be refused with the reason.
bool looksLikeArchive(const std::string& path);

// Whether the file starts with the signature of a ZIP, 7z, RAR, LHA, tar or ISO 9660.
bool startsLikeArchive(const std::string& path);

// What the archive at `path` holds, or why it cannot be played.
Result<DiskContents> readArchive(const std::string& path);

// The same for an archive held in memory, which must outlive the contents (fuzzing,
// tests).
Result<DiskContents> readArchiveInMemory(std::span<const std::uint8_t> bytes);

}  // namespace intro
