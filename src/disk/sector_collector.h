#pragma once
// The sectors of an ImageDisk or TeleDisk image as their readers find them, track by
// track in the file's order, laid out at the end as the flat image (sector_image.h).
// Everything is bounded by what floppies hold, whatever a header declares: cylinders 0 to
// 99, heads 0 and 1, each track once, at most 4 MiB of sector data in all (a 2.88M floppy
// holds 2.88 MiB).

#include <cstdint>
#include <span>
#include <vector>

#include "disk/sector_image.h"
#include "runtime/result.h"

namespace intro {

// A sector's ID field: the cylinder, head and number a read looks for.
struct SectorId {
  std::uint8_t cylinder = 0;
  std::uint8_t head = 0;
  std::uint8_t number = 0;
};

class SectorCollector {
 public:
  // Starts the track at `cylinder`, `head`; a failure for one beyond a floppy or one the
  // image has held before.
  Result<void> beginTrack(unsigned cylinder, unsigned head);
  // Room for the data of a sector of the current track, `bytes` long, for the caller to
  // fill; a failure where the image holds more data than any floppy.
  Result<std::span<std::uint8_t>> addData(SectorId id, std::uint32_t bytes, SectorState state);
  // A sector whose every byte is `fill`.
  void addFilled(SectorId id, std::uint32_t bytes, SectorState state, std::uint8_t fill);
  // A sector the image holds no data for.
  void addEmpty(SectorId id, std::uint32_t bytes, SectorState state);

  // The flat image, with its layout from the first track; a failure where the image holds
  // no first track with a sector 1, or a layout larger than any floppy.
  Result<SectorImage> finish(SectorImageFormat format);

 private:
  struct Record {
    std::uint8_t trackCylinder;
    std::uint8_t trackHead;
    SectorId id;
    std::uint32_t bytes;
    SectorState state;
    bool filled;
    std::uint8_t fill;
    std::size_t at;  // in data_, unless filled or without data
  };
  bool fitsPlace(const Record& r, const SectorLayout& layout) const;
  Result<SectorLayout> layoutOfFirstTrack() const;
  void place(const Record& r, SectorImage& image) const;

  std::vector<Record> records_;
  std::vector<std::uint8_t> data_;
  std::vector<bool> seen_ = std::vector<bool>(200);  // tracks, by cylinder * 2 + head
  unsigned cylinder_ = 0;
  unsigned head_ = 0;
};

}  // namespace intro
