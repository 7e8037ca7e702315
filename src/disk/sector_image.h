#pragma once
// A floppy kept sector by sector, as the preservation formats keep it (ImageDisk `.IMD`,
// TeleDisk `.TD0`, found by their content): turned into the flat image the FAT reader
// plays, cylinder by cylinder, head by head, sector by sector, with every sector the
// image marks as missing or bad remembered, so that a read that reaches one is a disk
// fault, never zeros passed off as data.
//
// The layout is the first track's: its sector size and its sectors numbered 1 to n. A
// sector elsewhere that fits no place of it (another size or number, an ID naming another
// track, a second copy) is what a DOS read of the layout never finds; it is counted, not
// placed. The flat image is at most 4 MiB (the largest floppy is 2.88M), and what an image
// declares is never allocated beyond that.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "disk/image_bytes.h"
#include "runtime/result.h"

namespace intro {

enum class SectorImageFormat { none, imageDisk, teleDisk, teleDiskAdvanced };

// What the first bytes of a file say it is: at least the first 12 are needed.
SectorImageFormat sniffSectorImage(std::span<const std::uint8_t> head);

enum class SectorState : std::uint8_t {
  good,
  missing,     // the image holds no such sector
  unreadable,  // the image holds its ID but no data (it could not be read when imaged)
  dataError,   // it was read with a data error (a bad CRC)
  notKept,     // the imaging tool left it out as unused by DOS
};

struct SectorLayout {
  std::uint32_t cylinders = 0;
  std::uint32_t heads = 0;
  std::uint32_t sectors = 0;  // per track, numbered from 1
  std::uint32_t sectorBytes = 0;
  std::uint64_t imageBytes() const {
    return std::uint64_t{cylinders} * heads * sectors * sectorBytes;
  }
};

struct SectorImage {
  SectorImageFormat format = SectorImageFormat::none;
  SectorLayout layout;
  std::vector<std::uint8_t> bytes;  // the flat image; a faulty sector's bytes are zero
  std::vector<SectorState> states;  // one per sector of `bytes`, in its order
  std::size_t unplaced = 0;         // sectors held that fit no place of the layout
  // The image's own comment, lines ended by '\n', as code page 437 bytes; commentText()
  // is it with every byte that could act on a terminal escaped.
  std::string comment;
  std::string made;  // what the image says of its making ("IMD 1.18: 01/02/1994 10:00:00",
                     // "1994-02-01 10:00:00"), or ""

  // "ImageDisk 1.44M", "TeleDisk advanced 720K", "TeleDisk 80 x 2 x 10 sectors of 512 bytes".
  std::string kind() const;
  std::string commentText() const;
  // What a listing says of the image's soundness: "" where every sector of the layout is
  // sound and nothing lies outside it, else "missing or marked bad: 3 of its 2880 sectors",
  // and how many more it holds outside the layout.
  std::string condition() const;
  std::size_t faultySectors() const;
  // Why the sector at byte `offset` of the flat image is faulty, "" when it is sound:
  // "the image marks sector 3 of cylinder 12, head 1 as read with a data error".
  std::string faultOf(std::uint64_t offset) const;
};

// The image in `file`, which sniffSectorImage() finds to be one of the formats; a failure
// says what is wrong with it ("the TeleDisk header's CRC is 1234, its bytes give 5678").
Result<SectorImage> readSectorImage(std::span<const std::uint8_t> file);

// The flat image of a SectorImage, which it holds: a read that touches a faulty sector
// fails as the disk would (a missing sector "sector not found", a bad CRC a data error, a
// sector without data a read fault) and faultAt() says which and why.
class SectorImageBytes final : public ImageBytes {
 public:
  explicit SectorImageBytes(SectorImage image) : image_(std::move(image)) {}
  const SectorImage& image() const { return image_; }
  std::uint64_t size() const override { return image_.bytes.size(); }
  IoFailure readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
  std::string faultAt(std::uint64_t offset, std::size_t size) const override;

 private:
  SectorImage image_;
};

}  // namespace intro
