#pragma once
// What a run does with the disks it found and the folders an earlier run left in OUT:
// which disks are made (again), which records stand, which folders go. Each disk's
// folder is named by us from its SHA-256 (never from a byte inside the disk), so that a
// disk keeps its folder while others come and go around it.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/disk_record.h"

namespace intro {

struct FoundDisk {
  std::string source;  // the path as the SOURCE given leads to it
  std::string sha256;  // empty when the disk could not be read
};

// The folder names of `disks`, in their order (sorted by source): the first 16 hex digits
// of the SHA-256, with "-2", "-3", ... for the second and later copies of one disk, and
// "unread-<n>" (n counting from 1 in that order) for a disk that could not be read.
std::vector<std::string> diskIds(std::span<const FoundDisk> disks);

struct RunPlan {
  std::vector<std::size_t> make;    // indexes into the disks found, in their order
  std::vector<std::size_t> keep;    // whose earlier record stands as it is
  std::vector<std::string> remove;  // folders under disks/ that no disk of this run has
};

// A record stands when its disk has the same source, SHA-256 and program version;
// `earlier` maps each folder found under disks/ to its record (none where it has no whole
// one). Folders are removed in name order.
RunPlan planRun(std::span<const FoundDisk> disks, std::span<const std::string> ids,
                const std::map<std::string, std::optional<DiskRecord>>& earlier,
                std::string_view version);

// Whether a file met inside a SOURCE folder is a disk the intro may read, from its name
// and its first bytes (up to 512): an ending of a disk image or archive, or the start of
// one (a FAT boot sector, a ZIP, 7z, LHA, RAR, ARJ, gzip, bzip2, xz or tar header). Other
// files of a collection (notes, pictures) are no disks.
bool looksLikeDisk(std::string_view name, std::span<const std::uint8_t> head);

}  // namespace intro
