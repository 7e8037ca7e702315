#pragma once
// ImageDisk and TeleDisk images made by the real tools from a raw image (dsktrans of
// libdsk-utils writes `.IMD` and normal `.TD0`; the advanced `.TD0` is the normal one
// packed by the tests' own encoder), read back by floptool (mame-tools) and dsktrans, and
// the places in them the damage tests change.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "disk_fixtures.h"

namespace intro::testing {

enum class SectorFormat { imd, td0, td0Advanced };

// The image of `raw` in `format`, made by dsktrans (with `comment` where one is given);
// empty on a tool failure.
std::vector<std::uint8_t> convertImage(const TempDir& dir, const std::filesystem::path& raw,
                                       SectorFormat format, const std::string& comment = {});

// The raw image floptool (`floptool flopconvert imd|td0 pc`) or dsktrans (`-otype raw`)
// reads from `image`, or nothing where the tool fails.
std::optional<std::vector<std::uint8_t>> floptoolRaw(const TempDir& dir,
                                                     const std::vector<std::uint8_t>& image,
                                                     SectorFormat format);
std::optional<std::vector<std::uint8_t>> dsktransRaw(const TempDir& dir,
                                                     const std::vector<std::uint8_t>& image,
                                                     SectorFormat format);

// Where a sector is kept in an image dsktrans wrote: the ImageDisk record's type byte,
// the TeleDisk (normal) sector header's first byte; and in an ImageDisk image, where its
// number stands in its track's numbering map.
struct SectorPlace {
  std::size_t record = 0;
  std::size_t number = 0;
};
std::optional<SectorPlace> findSector(const std::vector<std::uint8_t>& image, SectorFormat format,
                                      unsigned cylinder, unsigned head, unsigned sector);

// Where each track header starts, in file order (normal images only).
std::vector<std::size_t> trackStarts(const std::vector<std::uint8_t>& image, SectorFormat format);

}  // namespace intro::testing
