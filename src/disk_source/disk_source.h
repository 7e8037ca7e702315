#pragma once
// What -C names: a directory, or a disk that is one file, found by its content and not
// by its ending: a FAT12/FAT16 image, a ZIP (disk/zip_disk.h), another archive
// (archive_disk.h), or an archive that
// holds one image. "PATH:/DIR" names the directory of such a disk to play from, where
// PATH itself is no file; else the directory is the one that holds R2.ASC.
//
// A disk is read where it lies, read-only; nothing of it is ever written anywhere. A
// directory is entered, so that the run plays there as it always has.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "disk/disk_contents.h"
#include "disk/disk_listing.h"
#include "host/error_context.h"
#include "host/posix_file_system.h"
#include "runtime/file_system.h"
#include "runtime/result.h"
#include "runtime/run_error.h"
#include "steps/module_header.h"

namespace intro {

// The files one run plays from: the current directory, or the magazine's directory on a
// disk that is one file.
class OpenedDisk final : public FileSystem {
 public:
  // The disk of -C (`given`), or the current directory where there is none. A refusal
  // of the directory -C names on a disk (it holds no such directory, or several hold the
  // article) is a usage error; a disk opened to be listed is never refused for several.
  static Result<std::unique_ptr<OpenedDisk>> open(const std::optional<std::string>& given,
                                                  DiskUse use = DiskUse::play);

  OpenResult openForReading(std::string_view name) override;

  // Whether the files come from the current directory or from a disk that is one file.
  FilesFrom from() const { return disk_ ? FilesFrom::diskFile : FilesFrom::currentDirectory; }
  // Where the files are, as the messages name it: the current directory's absolute path
  // (or "."), or "issue.img:/KORMB7".
  std::string where() const;
  // The disk that is one file as the messages name it ("issue.img", "set.zip:/DISK2.IMG"),
  // "" for a directory.
  std::string diskName() const { return disk_ ? disk_->summary.path : std::string(); }
  // --list: what the disk holds, with the SHA-256 of the file as given where it is one,
  // as lines of text.
  std::string listing() const;
  // After a run that failed on the disk's own fault, the line that tells it
  // (faultLine); "" for a directory or when there was none.
  std::string fault() const;
  // What it is and holds, as --list shows it but without the digest.
  DiskSummary summary() const;
  // The line after a run-time error's report: what it means for this run, the disk's own
  // fault where one caused it.
  std::string explain(RunError error, const ModuleHost& host);

 private:
  explicit OpenedDisk(std::optional<std::string> given) : given_(std::move(given)) {}

  std::optional<std::string> given_;
  std::optional<PlayedDisk> disk_;
  PosixFileSystem here_;
};

// What a directory holds, for --list: its files and subdirectories (not what they
// hold), dated as DOS dates its files.
DiskSummary directorySummary(const std::string& path);

// A time of this machine as DOS stamps a file, in local time; no date before 1980 or
// after 2107.
DosStamp dosStampOf(std::int64_t secondsSinceEpoch);

}  // namespace intro
