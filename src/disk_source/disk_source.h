#pragma once
// What -C names: a directory, or a disk that is one file, found by its content and not
// by its ending: a FAT12/FAT16 image, an archive (archive_disk.h), or an archive that
// holds one image. "PATH:/DIR" names the directory of such a disk to play from, where
// PATH itself is no file; else the directory is the one that holds R2.ASC.
//
// A disk is read where it lies, read-only; nothing of it is ever written anywhere.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "disk/disk_file_system.h"
#include "disk/disk_listing.h"
#include "host/error_context.h"

namespace intro {

struct OpenedDisk {
  DiskSummary summary;  // all but the SHA-256, which only a listing needs
  std::string where;    // "issue.img" or "issue.img:/KORMB7", as the messages name it
  std::unique_ptr<DiskFileSystem> files;  // the magazine's directory
  std::shared_ptr<void> source;           // what `files` reads from, kept alive with it
};

struct DiskOpening {
  std::optional<OpenedDisk> disk;  // none for a directory, or on a refusal
  bool isDirectory = false;        // `path` is a directory: enter it as before
  std::string refusal;             // why it cannot be played, when it cannot
  bool usageError = false;         // the refusal is the command line's (status 2)
};

DiskOpening openDisk(const std::string& given);

// --list: what the disk of -C (`given`, or the current directory's when `disk` is none)
// holds, with the SHA-256 of the file as given where it is one, as lines of text.
std::string diskListing(const std::optional<OpenedDisk>& disk, const std::string& given);

// What a directory holds, for --list: its files and subdirectories (not what they
// hold), dated as DOS dates its files.
DiskSummary directorySummary(const std::string& path);

// The line after the report: what the error means for this run, in words; on a disk that
// is one file (`disk`), the disk's own reason where it has one (a broken chain, a member
// that cannot be unpacked).
std::string explainRunError(RunError error, const std::optional<OpenedDisk>& disk,
                            FileSystem& files, const ModuleHost& host);

// A time of this machine as DOS stamps a file, in local time; no date before 1980 or
// after 2107.
DosStamp dosStampOf(std::int64_t secondsSinceEpoch);

}  // namespace intro
