#pragma once
// A FAT12 or FAT16 volume in an image, checked once when it is mounted: the geometry
// (fat_geometry.h), then every directory from the root down, every entry's cluster chain
// followed with each cluster checked: in range, not free or marked bad, no loop, no
// cluster of two entries (a cross-link), and as many clusters as the size needs (more
// are harmless: a read stops at the size). A directory that contains itself, its parent
// or another's cluster is read up to that cluster and no further. Nothing is refused for
// a fault of one file: the file opens, and a read that reaches the fault fails.
//
// Only the FAT (at most 128 KiB) and the entries are held; the files' bytes stay in the
// image until they are read.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disk/disk_file_system.h"
#include "disk/disk_tree.h"
#include "disk/fat_geometry.h"
#include "disk/image_bytes.h"
#include "runtime/result.h"

namespace intro {

class FatVolume {
 public:
  // The volume in `image`, which must outlive it; a failure says why the image is no FAT
  // volume or cannot be read.
  static Result<std::unique_ptr<FatVolume>> mount(ImageBytes& image);

  const FatGeometry& geometry() const { return geometry_; }
  // The volume label of the root directory, else of the boot sector; "" when there is none.
  const std::string& label() const { return label_; }
  // Every file and directory, a directory before what it holds. `problem` names a fault
  // of the entry's chain or name.
  const std::vector<DiskEntry>& entries() const { return entries_; }

  // The files of one directory ("" for the root), as the intro opens them: by DOS name,
  // ignoring case. A read that reaches a fault of the chain is a read fault (critical 11),
  // one past the end of the image a sector not found (critical 8).
  std::unique_ptr<DiskFileSystem> directory(const std::string& path);

 private:
  friend class FatFile;
  friend class FatDirectory;
  struct Chain {
    std::vector<std::uint32_t> clusters;  // the sound ones, in order
    std::string fault;                    // why the chain ends before the size needs
  };

  FatVolume(ImageBytes& image, FatGeometry geometry) : image_(image), geometry_(geometry) {}
  Result<void> loadFat();
  std::uint32_t next(std::uint32_t cluster) const;
  void walkTree();
  std::vector<std::uint8_t> rootBytes();
  void readDirectory(const std::string& path, std::vector<std::uint8_t> bytes);
  std::vector<std::uint8_t> directoryBytes(std::uint32_t first, std::size_t entry);
  Chain followFile(std::uint32_t first, std::uint64_t size, std::size_t entry);
  bool claim(std::uint32_t cluster, std::size_t entry, std::string& fault);
  std::uint64_t clusterOffset(std::uint32_t cluster) const;

  ImageBytes& image_;
  FatGeometry geometry_;
  std::string label_;
  std::vector<std::uint8_t> fat_;
  std::vector<DiskEntry> entries_;
  std::vector<Chain> chains_;         // beside entries_
  std::vector<std::int32_t> owners_;  // the entry each cluster belongs to, -1 for none
  IoFailure rootFailure_;             // where the image marks the root directory's sectors bad
  std::string rootFault_;
  struct PendingDirectory {
    std::string path;
    std::uint32_t first;
    std::size_t entry;
  };
  std::vector<PendingDirectory> pending_;  // directories found, read from the front
};

}  // namespace intro
