/*
 * Decides where a FAT12 or FAT16 volume's FATs, root directory and data clusters lie. findGeometry
 * first lets bpbFault fill a geometry from the boot sector and test it; any fault sends it to the
 * table of standard floppies, which is searched by the image's exact size and confirmed by the
 * first FAT's opening bytes. Both paths end in complete, which derives the FAT width from the
 * cluster count. A caller first asks bpbFatOffset where to read the FAT bytes that findGeometry
 * needs.
 */
#include "disk/fat_geometry.h"

#include <array>
#include <bit>

namespace intro {
namespace {

// Clusters are numbered from 2, so the highest FAT12 cluster is 4085 (0xFF5), below the bad and
// end marks that start at 0xFF7.
constexpr std::uint32_t kMaxFat12Clusters = 4084;
constexpr std::uint32_t kMaxFat16Clusters = 65524;

struct StandardFloppy {
  const char* name;
  std::uint64_t bytes;
  std::uint8_t media;
  std::uint32_t clusterSectors;
  std::uint32_t rootEntries;
  std::uint32_t fatSectors;
};

// The formats of the DOS diskettes: 512-byte sectors, one reserved sector, two FATs.
constexpr std::array<StandardFloppy, 9> kFloppies{{
    {"160K", 163840, 0xFE, 1, 64, 1},
    {"180K", 184320, 0xFC, 1, 64, 2},
    {"320K", 327680, 0xFF, 2, 112, 1},
    {"360K", 368640, 0xFD, 2, 112, 2},
    {"720K", 737280, 0xF9, 2, 112, 3},
    {"1.2M", 1228800, 0xF9, 1, 224, 7},
    {"1.44M", 1474560, 0xF0, 1, 224, 9},
    {"DMF 1.68M", 1720320, 0xF0, 4, 16, 3},
    {"2.88M", 2949120, 0xF0, 2, 240, 9},
}};

const StandardFloppy* floppyOfSize(std::uint64_t bytes) {
  for (const StandardFloppy& f : kFloppies) {
    if (f.bytes == bytes) return &f;
  }
  return nullptr;
}

// Little-endian; a field that runs past the end reads as 0, so a short boot sector needs no check
// by the caller.
std::uint32_t word(std::span<const std::uint8_t> b, std::size_t at) {
  return at + 1 < b.size() ? static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8)) : 0;
}
std::uint32_t dword(std::span<const std::uint8_t> b, std::size_t at) {
  return word(b, at) | (word(b, at + 2) << 16);
}

bool isMediaByte(std::uint32_t media) {
  return media == 0xF0 || media >= 0xF8;
}

// These three bytes are FAT12 entries 0 and 1: F0 FF FF unpacks to 0xFF0 and 0xFFF.
bool fatStartsWith(std::span<const std::uint8_t> fat, std::uint8_t media) {
  return fat.size() >= 3 && fat[0] == media && fat[1] == 0xFF && fat[2] == 0xFF;
}

// The sizes follow from the fields; the width from the count of clusters, as DOS decides.
bool complete(FatGeometry& g) {
  if (g.dataOffset() > std::uint64_t{g.totalSectors} * g.sectorBytes) return false;
  const std::uint32_t clusters = g.clusterCount();
  if (clusters == 0 || clusters > kMaxFat16Clusters) return false;
  g.width = clusters <= kMaxFat12Clusters ? FatWidth::fat12 : FatWidth::fat16;
  // Entries 0 and 1 stand for no cluster, hence the 2. FAT12 packs two entries in three bytes,
  // rounded up: a 1.44M floppy has 2847 clusters, so 2849 entries take 4274 bytes, within its 9
  // sectors of 4608.
  const std::uint64_t entries = std::uint64_t{clusters} + 2;
  const std::uint64_t needed = g.width == FatWidth::fat12 ? (entries * 3 + 1) / 2 : entries * 2;
  return needed <= std::uint64_t{g.fatSectors} * g.sectorBytes;
}

// Why the BPB cannot be taken as found, or "" when it can.
std::string bpbFault(std::span<const std::uint8_t> boot, std::uint64_t imageSize,
                     std::span<const std::uint8_t> fatStart, FatGeometry& g) {
  // The last field read is the 32-bit sector count in bytes 32 to 35.
  if (boot.size() < 36) return "the image is shorter than a boot sector";
  g.sectorBytes = word(boot, 11);
  g.clusterSectors = boot[13];
  g.reservedSectors = word(boot, 14);
  g.fatCount = boot[16];
  g.rootEntries = word(boot, 17);
  // A 16-bit count of 0 means that the volume's size is in the 32-bit field.
  g.totalSectors = word(boot, 19) != 0 ? word(boot, 19) : dword(boot, 32);
  g.media = boot[21];
  g.fatSectors = word(boot, 22);
  // This and the next test must come before complete(), whose arithmetic divides by the sector and
  // cluster sizes.
  if (g.sectorBytes < 512 || g.sectorBytes > 4096 || !std::has_single_bit(g.sectorBytes)) {
    return "its sector size " + std::to_string(g.sectorBytes) + " is no disk's";
  }
  if (g.clusterSectors == 0 || g.clusterSectors > 128 || !std::has_single_bit(g.clusterSectors)) {
    return "its " + std::to_string(g.clusterSectors) + " sectors per cluster are no disk's";
  }
  if (g.reservedSectors == 0 || g.fatCount == 0 || g.fatCount > 2 || g.rootEntries == 0 ||
      g.fatSectors == 0 || g.totalSectors == 0 || !isMediaByte(g.media)) {
    return "its fields are out of range";
  }
  // Only the FATs and root directory must be inside the image; data clusters may lie beyond its
  // end, so a truncated image still gets a geometry.
  if (g.rootOffset() + g.rootBytes() > imageSize) {
    return "its FATs and root directory lie beyond the end of the image";
  }
  if (!complete(g)) return "its sizes do not make a FAT12 or FAT16 volume";
  if (const StandardFloppy* f = floppyOfSize(imageSize);
      f && std::uint64_t{g.totalSectors} * g.sectorBytes > f->bytes) {
    return "it claims more sectors than the " + std::string(f->name) + " image holds";
  }
  if (fatStart.empty() || !isMediaByte(fatStart[0])) return "its FAT starts with no media byte";
  return {};
}

}  // namespace

std::uint64_t FatGeometry::dataOffset() const {
  // Data starts on a sector boundary, so a partly filled last root sector counts whole: 224
  // entries are 7168 bytes, which take 8192 with 4096-byte sectors.
  return rootOffset() + (rootBytes() + sectorBytes - 1) / sectorBytes * sectorBytes;
}

std::uint32_t FatGeometry::clusterCount() const {
  const std::uint64_t total = std::uint64_t{totalSectors} * sectorBytes;
  if (dataOffset() >= total) return 0;
  const std::uint64_t clusters = (total - dataOffset()) / clusterBytes();
  // The cap keeps a huge quotient from wrapping in 32 bits to a small, plausible count; complete()
  // refuses the capped value.
  return clusters > 0xFFFFFFF ? 0xFFFFFFF : static_cast<std::uint32_t>(clusters);
}

std::string FatGeometry::kindName() const {
  std::string name = width == FatWidth::fat12 ? "FAT12" : "FAT16";
  if (!standardName.empty()) name += " " + standardName;
  return name;
}

std::string floppySizeName(std::uint64_t bytes) {
  const StandardFloppy* floppy = floppyOfSize(bytes);
  return floppy ? floppy->name : "";
}

// Runs before the fields are checked, so the result may lie anywhere, even past the image's end.
std::uint64_t bpbFatOffset(std::span<const std::uint8_t> boot) {
  const std::uint32_t sector = word(boot, 11);
  const std::uint32_t reserved = word(boot, 14);
  return std::uint64_t{sector} * reserved;
}

Result<FatGeometry> findGeometry(std::span<const std::uint8_t> boot, std::uint64_t imageSize,
                                 std::span<const std::uint8_t> fatStartAtBpb,
                                 std::span<const std::uint8_t> fatStartAtSector1) {
  const StandardFloppy* floppy = floppyOfSize(imageSize);
  FatGeometry found;
  const std::string fault = bpbFault(boot, imageSize, fatStartAtBpb, found);
  if (fault.empty()) {
    // The name is given only when the volume fills the floppy exactly; a smaller volume in an
    // image of that size stays unnamed.
    if (floppy && std::uint64_t{found.totalSectors} * found.sectorBytes == floppy->bytes) {
      found.standardName = floppy->name;
    }
    return found;
  }
  if (!floppy) {
    return Failure{
        "no FAT12 or FAT16 volume: the boot sector's parameter block is missing or "
        "wrong (" +
        fault + ") and " + std::to_string(imageSize) + " bytes is no standard floppy's size"};
  }
  if (!fatStartsWith(fatStartAtSector1, floppy->media)) {
    return Failure{
        "no FAT12 or FAT16 volume: the boot sector's parameter block is missing or "
        "wrong (" +
        fault +
        ") and the first FAT does not start with the media byte "
        "of a " +
        std::string(floppy->name) + " floppy"};
  }
  // Starts afresh because bpbFault may have left rejected values in `found`; sector size, reserved
  // sectors and FAT count keep their defaults of 512, 1 and 2.
  FatGeometry g;
  g.clusterSectors = floppy->clusterSectors;
  g.rootEntries = floppy->rootEntries;
  g.fatSectors = floppy->fatSectors;
  g.totalSectors = static_cast<std::uint32_t>(floppy->bytes / 512);
  g.media = floppy->media;
  g.fromSize = true;
  g.standardName = floppy->name;
  // Called for the width it sets: the table's largest cluster count is 2863, so each format comes
  // out as FAT12.
  complete(g);
  return g;
}

}  // namespace intro
