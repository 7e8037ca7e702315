#pragma once
// Where the parts of a FAT12 or FAT16 volume lie, from its boot sector's parameter
// block (BPB) or, where that is missing or plainly wrong, from the image's size and the
// media byte that starts its first FAT.
//
// The BPB is taken as found when every field is in its range (sector size 512 to 4096,
// a power of two of sectors per cluster up to 128, at least one reserved sector, one or
// two FATs, a root directory, a media byte F0 or F8 to FF), the FATs and the root
// directory lie inside the image, the FAT is large enough for its clusters, and it does
// not claim more sectors than a standard floppy image of this very size holds. Else the
// size must be one of the standard floppies (160K, 180K, 320K, 360K, 720K, 1.2M, 1.44M,
// DMF 1.68M, 2.88M) and the first FAT must start with that floppy's media byte followed
// by two FF bytes; the geometry is then that floppy's, and `fromSize` says so. An image
// that is neither is no FAT volume, with the reason.

#include <cstdint>
#include <span>
#include <string>

#include "runtime/result.h"

namespace intro {

enum class FatWidth { fat12, fat16 };

struct FatGeometry {
  std::uint32_t sectorBytes = 512;
  std::uint32_t clusterSectors = 1;
  std::uint32_t reservedSectors = 1;
  std::uint32_t fatCount = 2;
  std::uint32_t rootEntries = 0;
  std::uint32_t totalSectors = 0;
  std::uint32_t fatSectors = 0;
  std::uint8_t media = 0;
  FatWidth width = FatWidth::fat12;
  bool fromSize = false;     // the BPB was missing or wrong; these come from the size
  std::string standardName;  // "1.44M" when the size is a standard floppy's, else ""

  std::uint64_t clusterBytes() const { return std::uint64_t{sectorBytes} * clusterSectors; }
  std::uint64_t fatOffset() const { return std::uint64_t{reservedSectors} * sectorBytes; }
  std::uint64_t rootOffset() const {
    return fatOffset() + std::uint64_t{fatCount} * fatSectors * sectorBytes;
  }
  std::uint64_t rootBytes() const { return std::uint64_t{rootEntries} * 32; }
  std::uint64_t dataOffset() const;
  // Clusters 2 to clusterCount() + 1 hold data.
  std::uint32_t clusterCount() const;
  // "FAT12 1.44M", "FAT16", ...
  std::string kindName() const;
};

// `boot` is the first sector (fewer bytes when the image is shorter), `fatStart` the
// first three bytes at the BPB's FAT or at sector 1 (the standard floppies' FAT).
Result<FatGeometry> findGeometry(std::span<const std::uint8_t> boot, std::uint64_t imageSize,
                                 std::span<const std::uint8_t> fatStartAtBpb,
                                 std::span<const std::uint8_t> fatStartAtSector1);

// The name of the standard floppy of `bytes` ("720K", "DMF 1.68M"), or "" for another size.
std::string floppySizeName(std::uint64_t bytes);

// Where the BPB says the first FAT starts, when its fields say anything at all; the caller
// reads the three bytes there for findGeometry.
std::uint64_t bpbFatOffset(std::span<const std::uint8_t> boot);

}  // namespace intro
