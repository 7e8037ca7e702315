// An ImageDisk or TeleDisk image as a damaged or forged file may hold it: any tracks,
// sector records, data blocks and (for the advanced TeleDisk form) any LZHUF stream.
//
// Input: the image file's bytes.
//
// Checked: reading ends, with an image or a reason; an image's flat bytes are its layout's
// and at most 4 MiB, with a state for every sector; a read of each sector succeeds exactly
// where the image marks it sound, fails as the disk would (sector not found, data error,
// read fault) where it does not, and says why in words; a faulty sector's bytes are never
// data; and the volume in it, where there is one, mounts and every file reads as on any
// other image.

#include <cstdint>
#include <vector>

#include "disk/fat_volume.h"
#include "disk/sector_image.h"
#include "fuzz_disk_support.h"
#include "fuzz_support.h"

namespace intro {
namespace {

void checkSectors(const SectorImage& image, SectorImageBytes& bytes) {
  const std::uint32_t size = image.layout.sectorBytes;
  std::vector<std::uint8_t> sector(size);
  for (std::size_t s = 0; s < image.states.size(); ++s) {
    const IoFailure failure = bytes.readAt(std::uint64_t{s} * size, sector);
    const bool sound = image.states[s] == SectorState::good;
    FUZZ_CHECK(!failure == sound, "a sector reads exactly where the image marks it sound");
    if (sound) continue;
    FUZZ_CHECK(failure.kind == IoFailure::Kind::critical &&
                   (failure.code == critical::kSectorNotFound ||
                    failure.code == critical::kDataError || failure.code == critical::kReadFault),
               "a faulty sector fails as a disk fault");
    FUZZ_CHECK(!bytes.faultAt(std::uint64_t{s} * size, size).empty(), "a faulty sector is told");
    for (std::uint32_t i = 0; i < size; ++i) {
      FUZZ_CHECK(image.bytes[s * size + i] == 0, "a faulty sector holds no data");
    }
  }
}

}  // namespace
}  // namespace intro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace intro;
  const std::span<const std::uint8_t> file(data, size);
  Result<SectorImage> read = readSectorImage(file);
  if (!read) {
    FUZZ_CHECK(!read.failure().what.empty(), "a refusal says why");
    return 0;
  }
  SectorImageBytes bytes(std::move(*read));
  const SectorImage& image = bytes.image();
  FUZZ_CHECK(image.bytes.size() == image.layout.imageBytes(), "the flat image is its layout's");
  FUZZ_CHECK(image.bytes.size() <= (std::size_t{4} << 20), "the flat image is a floppy's at most");
  FUZZ_CHECK(image.layout.sectorBytes >= 128 && image.layout.sectorBytes <= 8192,
             "a sector is 128 to 8192 bytes");
  FUZZ_CHECK(image.states.size() * image.layout.sectorBytes == image.bytes.size(),
             "every sector has its state");
  checkSectors(image, bytes);
  Result<std::unique_ptr<FatVolume>> mounted = FatVolume::mount(bytes);
  if (mounted) fuzz::readEveryFile(**mounted);
  return 0;
}
