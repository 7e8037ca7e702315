#pragma once
// An archive as the magazine's disk, read through libarchive where the build has it
// (Debian: libarchive-dev): LHA, 7z, RAR, tar (also compressed with gzip, bzip2 or xz)
// and ISO 9660. A ZIP is read by the disk room's own ZIP reading (disk/zip_disk.h) before
// this adapter is asked; the library still takes one handed to it here. The library is
// the system's shared one, loaded when the first archive is read; where it cannot be
// loaded, an archive is refused with the reason and the package to install. Nothing is
// ever extracted to a file: every open reads the archive again up to its member and then
// streams that member's decompressed bytes, so a large member costs no memory of its size.
//
// This adapter only reads: opening reads every member's header once (an archive the
// library cannot read to its end is damaged) and hands what it finds to the disk room's
// rules (disk/archive_members.h), which refuse, list and open the members. An encrypted
// member is one whose bytes cannot be had, and an archive whose list of members is
// encrypted (7z -mhe) is refused as encrypted, not as damaged; a member the library
// cannot decompress fails as a data error with the library's reason.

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

// Whether the file starts with the signature of a ZIP, 7z, RAR, LHA, tar or ISO 9660, or
// of gzip, bzip2 or xz, which a tar may be compressed with.
bool startsLikeArchive(const std::string& path);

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
