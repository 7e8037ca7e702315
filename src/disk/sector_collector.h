#pragma once
// The sectors of an ImageDisk or TeleDisk image as their readers find them, track by
// track in the file's order, put in their places of the flat image (sector_image.h) as
// soon as the first track has given its layout: only the first track's sectors (and those
// of any track before it) wait, so the image costs little more than the flat image.
// Everything is bounded by what floppies hold, whatever a header declares: cylinders 0 to
// 99, heads 0 and 1, each track once, at most 4 MiB of sector data in all (a 2.88M floppy
// holds 2.88 MiB).

#include <cstdint>
#include <optional>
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
  Result<void> addFilled(SectorId id, std::uint32_t bytes, SectorState state, std::uint8_t fill);
  // A sector the image holds no data for.
  Result<void> addEmpty(SectorId id, std::uint32_t bytes, SectorState state);

  // The flat image, with its layout from the first track; a failure where the image holds
  // no first track with a sector 1, or a layout larger than any floppy.
  Result<SectorImage> finish(SectorImageFormat format);

 private:
  // A sector met before the layout is known (on the first track, or before it).
  struct Pending {
    std::uint8_t trackCylinder;
    std::uint8_t trackHead;
    SectorId id;
    std::uint32_t bytes;
    SectorState state;
    bool filled;
    std::uint8_t fill;
    std::size_t at;  // in pendingData_, unless filled or without data
  };
  Result<void> fixLayout();
  Result<void> growTo(unsigned cylinder);
  std::optional<std::size_t> slotFor(unsigned cylinder, unsigned head, SectorId id,
                                     std::uint32_t bytes);
  Result<std::span<std::uint8_t>> add(SectorId id, std::uint32_t bytes, SectorState state,
                                      bool filled, std::uint8_t fill);
  void compactToOneHead();

  std::vector<Pending> pending_;
  std::vector<std::uint8_t> pendingData_;
  bool fixed_ = false;
  // Two heads until the end shows the image has none but head 0, so that the flat image
  // can grow cylinder by cylinder with every sector put in its place as it comes.
  SectorLayout layout_;
  std::vector<std::uint8_t> flat_;
  std::vector<SectorState> states_;
  std::vector<std::uint8_t> scratch_;  // the data of a sector that has no place
  std::size_t unplaced_ = 0;
  std::size_t dataBytes_ = 0;
  bool secondHead_ = false;
  std::vector<bool> seen_ = std::vector<bool>(200);  // tracks, by cylinder * 2 + head
  unsigned cylinder_ = 0;
  unsigned head_ = 0;
};

}  // namespace intro
