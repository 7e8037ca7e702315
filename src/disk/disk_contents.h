#pragma once
// A disk that is one file, whatever holds it (an image, an archive, an image inside an
// archive), as every edition plays it: what its listing shows, the directory the
// magazine is played from and how the messages name it, and the line that tells the
// disk's own reason for a failed run. The platform only finds the bytes.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  // An archive of several disk images (summary.images): the one whose member is at
  // `path`, played as that image.
  std::function<Result<DiskContents>(const std::string& path)> image;
};

// "FAT12 1.44M, BPB as found", "FAT12 720K, BPB missing or wrong: geometry taken from the
// size", with ", in ZIP" after it for an image that came in the archive kind `container`.
std::string imageKind(const FatGeometry& geometry, std::string_view container = {});

// The contents of a mounted image; `source` is what `bytes` read from, if anything. An
// image shorter or longer than its geometry says so in the summary's condition.
DiskContents imageContents(std::unique_ptr<ImageBytes> bytes, std::unique_ptr<FatVolume> volume,
                           std::string_view container = {}, std::shared_ptr<void> source = {});

// A sector image file (ImageDisk, TeleDisk) may be larger than the flat image it holds
// (headers, a comment, sectors outside the layout), but never by this much.
inline constexpr std::uint64_t kMaxSectorImageFile = std::uint64_t{16} << 20;

// The disk of a whole file held in memory, where it is one the disk room reads from its
// bytes alone (an ImageDisk or TeleDisk image, found by its first bytes): its contents,
// or why they cannot be had; none when the bytes are no such image. The kind names the
// format and the volume ("ImageDisk 1.44M: FAT12 1.44M, BPB as found"), the comment and
// condition are the image's own.
Result<std::optional<DiskContents>> sectorImageContents(std::span<const std::uint8_t> file,
                                                        std::string_view container = {});

// The largest floppy is 2.88M; an image held whole that is larger is no floppy.
inline constexpr std::uint64_t kMaxHeldImage = std::uint64_t{4} << 20;

// The disk of an image held whole (an archive's member, a decompressed file, the page's
// bytes): a sector image, else a FAT volume of at most kMaxHeldImage bytes read from
// `bytes`, which the contents keep; none when the bytes are neither.
Result<std::optional<DiskContents>> heldImageContents(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::string_view container = {});

// "2 disk images and no R2.ASC": what an archive of several images (contents.image)
// holds, of which a run must be told the one to play.
std::string imagesWithoutArticle(const DiskSummary& summary);

// A disk as it is played, or only listed.
enum class DiskUse { play, list };

struct PlayedDisk {
  DiskSummary summary;  // with the magazine's directory
  std::string file;     // the file as given, whose SHA-256 a listing shows
  std::string where;    // "issue.img" or "issue.img:/KORMB7", as the messages name it
  std::unique_ptr<DiskFileSystem> files;  // the magazine's directory
  std::shared_ptr<void> source;           // what `files` reads from
};

// The disk at `path` (as given), played from `wanted` or from the directory that holds
// the article (chooseMagazineDirectory, whose refusals are usage errors). Where the disk
// is an archive of several images, `wanted` starts with the image's member ("/DISK2.IMG"
// or "/DISK2.IMG:/DIR"), and a run without one is refused with them listed. To be
// listed, a disk is never refused for several choices: its listing names them.
Result<PlayedDisk> playDisk(DiskContents contents, const std::string& path,
                            const std::optional<std::string>& wanted, DiskUse use = DiskUse::play);

// After a run that failed on the disk's own fault: "R2.ASC in issue.img: its cluster
// chain loops back to cluster 7"; "" when the files told none.
std::string faultLine(const PlayedDisk& disk);

}  // namespace intro
