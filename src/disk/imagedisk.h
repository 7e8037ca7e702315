#pragma once
// ImageDisk (`.IMD`) images: an ASCII header ending in 0x1A (its first line says what
// made it and when, the rest is the comment), then each track: mode, cylinder, head
// (with the flags of the optional cylinder and head maps), sector count, sector size code
// (0 to 6: 128 to 8192 bytes), the sector numbers, the optional maps, and a record per
// sector: 0 unavailable, 1 data, 2 one byte for all of it, 3 and 4 the same with a
// deleted-data mark, 5 and 6 read with a data error, 7 and 8 both.

#include <cstdint>
#include <span>

#include "disk/sector_image.h"
#include "runtime/result.h"

namespace intro {

// `file` starts with "IMD ".
Result<SectorImage> readImageDisk(std::span<const std::uint8_t> file);

}  // namespace intro
