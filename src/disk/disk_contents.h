#pragma once
// A disk that is one file, whatever holds it (an image, an archive, an image inside an
// archive), as every edition plays it: what its listing shows, the directory the
// magazine is played from and how the messages name it, and the line that tells the
// disk's own reason for a failed run. The platform only finds the bytes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "disk/disk_file_system.h"
#include "disk/disk_listing.h"
#include "disk/fat_volume.h"
#include "disk/image_bytes.h"
#include "runtime/result.h"

namespace intro {

// What a disk holds, before the magazine's directory is chosen.
struct DiskContents {
  // Its kind, label and entries; the path, the SHA-256 and the magazine's directory are
  // filled in where the disk is played.
  DiskSummary summary;
  // The files of one of its directories ("" for the root).
  std::function<std::unique_ptr<DiskFileSystem>(const std::string& path)> directory;
  // What the directories read from, kept alive with them.
  std::shared_ptr<void> source;
};

// "FAT12 1.44M, BPB as found", "FAT12 720K, BPB missing or wrong: geometry taken from the
// size", with ", in ZIP" after it for an image that came in the archive kind `container`.
std::string imageKind(const FatGeometry& geometry, std::string_view container = {});

// The contents of a mounted image; `source` is what `bytes` read from, if anything.
DiskContents imageContents(std::unique_ptr<ImageBytes> bytes, std::unique_ptr<FatVolume> volume,
                           std::string_view container = {}, std::shared_ptr<void> source = {});

// A disk as it is played.
struct PlayedDisk {
  DiskSummary summary;  // with the magazine's directory
  std::string where;    // "issue.img" or "issue.img:/KORMB7", as the messages name it
  std::unique_ptr<DiskFileSystem> files;  // the magazine's directory
  std::shared_ptr<void> source;           // what `files` reads from
};

// The disk at `path` (as given), played from `wanted` or from the directory that holds
// the article (chooseMagazineDirectory, whose refusals are usage errors).
Result<PlayedDisk> playDisk(DiskContents contents, const std::string& path,
                            const std::optional<std::string>& wanted);

// After a run that failed on the disk's own fault: "R2.ASC in issue.img: its cluster
// chain loops back to cluster 7"; "" when the files told none.
std::string faultLine(const PlayedDisk& disk);

}  // namespace intro
