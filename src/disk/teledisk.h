#pragma once
// TeleDisk (`.TD0`) images: a 12-byte header ("TD", or "td" where the rest is LZHUF-
// compressed, lzhuf.h), checked by its CRC; an optional comment block (its date and lines
// of text); then tracks (sector count, cylinder, head) of sectors (their ID, size code and
// flags: duplicated, read with a CRC error, deleted data, left out as unused by DOS, no
// data field), each with a data block stored raw, as a repeated 2-byte pattern, or as
// runs and literals; a sector count of 255 ends the image. The advanced compression of
// TeleDisk 1.x (an LZW, versions before 2.0) is refused in words.

#include <cstdint>
#include <span>

#include "disk/sector_image.h"
#include "runtime/result.h"

namespace intro {

// TeleDisk's CRC-16 (polynomial A097, from 0, high bit first) of `bytes`.
std::uint16_t teleDiskCrc(std::span<const std::uint8_t> bytes);

// `file` starts with "TD" or "td".
Result<SectorImage> readTeleDisk(std::span<const std::uint8_t> file);

}  // namespace intro
