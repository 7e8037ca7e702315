#pragma once
// An archive as the magazine's disk, read through libarchive where the build has it
// (Debian: libarchive-dev): ZIP with every method the library reads, LHA, 7z, RAR, tar
// (also compressed with gzip, bzip2 or xz) and ISO 9660. Nothing is ever extracted to
// a file: every open reads the archive again up to its member and then streams that
// member's decompressed bytes, so a large member costs no memory of its size.
//
// This adapter only reads: opening reads every member's header once (an archive the
// library cannot read to its end is damaged) and hands what it finds to the disk room's
// rules (disk/archive_members.h), which refuse, list and open the members. An encrypted
// member is one whose bytes cannot be had; a member the library cannot decompress
// (PKZIP 1's Shrink, Reduce and Implode) fails as a data error with what to do told.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disk/disk_contents.h"
#include "runtime/result.h"

namespace intro {

// Whether `path` is an archive (by its content); without libarchive, whether it starts
// like one, so that it can be refused with the reason.
bool looksLikeArchive(const std::string& path);

// What the archive at `path` holds, or why it cannot be played.
Result<DiskContents> readArchive(const std::string& path);

// The whole of a file compressed with gzip, bzip2 or xz (an .img.gz), decompressed to at
// most `cap` bytes, with the compressor's name ("gzip"); none when the file is not
// compressed so (or the build has no libarchive); a failure when it is damaged or larger
// than `cap` decompressed.
struct Decompressed {
  std::vector<std::uint8_t> bytes;
  std::string compressor;
};
Result<std::optional<Decompressed>> decompressedFile(const std::string& path, std::uint64_t cap);

// The same for an archive held in memory, which must outlive the contents (fuzzing,
// tests).
Result<DiskContents> readArchiveInMemory(std::span<const std::uint8_t> bytes);

}  // namespace intro
