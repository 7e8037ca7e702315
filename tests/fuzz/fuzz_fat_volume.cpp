// A disk image as a worn or forged diskette may hold it: any boot sector, FAT and
// directories at all.
//
// Input: bytes 0-3 are the image's size, little-endian, taken modulo 4 MiB; the rest are
// the image's first bytes, and every byte after them is zero (so that a mostly empty
// FAT16 volume is a short input).
//
// Checked: mounting ends, with a volume or a reason; every file of a volume opens, and
// reading it to its end gives at most its size, in order, and either all of it or a
// read fault or sector not found with the fault told in words; every entry's chain is
// bounded by the disk; choosing the magazine's directory gives a directory of the disk or
// a reason.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "disk/disk_tree.h"
#include "disk/fat_volume.h"
#include "fuzz_disk_support.h"
#include "fuzz_support.h"

namespace intro {
namespace {

constexpr std::uint64_t kMaxImage = std::uint64_t{4} << 20;

class ZeroPaddedImage final : public ImageBytes {
 public:
  ZeroPaddedImage(const std::uint8_t* data, std::size_t size, std::uint64_t imageSize)
      : data_(data), size_(size), imageSize_(imageSize) {}
  std::uint64_t size() const override { return imageSize_; }
  IoFailure readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset > imageSize_ || into.size() > imageSize_ - offset) {
      return IoFailure::critical(critical::kSectorNotFound);
    }
    std::fill(into.begin(), into.end(), std::uint8_t{0});
    if (offset < size_) {
      const std::size_t n = std::min<std::uint64_t>(into.size(), size_ - offset);
      std::memcpy(into.data(), data_ + offset, n);
    }
    return {};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::uint64_t imageSize_;
};

}  // namespace
}  // namespace intro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace intro;
  if (size < 4) return 0;
  const std::uint64_t imageSize = (std::uint64_t{data[0]} | std::uint64_t{data[1]} << 8 |
                                   std::uint64_t{data[2]} << 16 | std::uint64_t{data[3]} << 24) %
                                  kMaxImage;
  ZeroPaddedImage image(data + 4, size - 4, imageSize);
  Result<std::unique_ptr<FatVolume>> mounted = FatVolume::mount(image);
  if (!mounted) {
    FUZZ_CHECK(!mounted.failure().what.empty(), "a refusal says why");
    return 0;
  }
  FatVolume& volume = **mounted;
  const std::uint64_t clusters = volume.geometry().clusterCount();
  FUZZ_CHECK(clusters >= 1 && clusters <= 65524, "a volume is FAT12 or FAT16");
  FUZZ_CHECK(volume.entries().size() <= 65536, "the entries are bounded");
  fuzz::readEveryFile(volume);
  const Result<std::string> chosen = chooseMagazineDirectory(volume.entries(), std::nullopt, "x");
  if (chosen && !chosen->empty()) {
    const bool found =
        std::any_of(volume.entries().begin(), volume.entries().end(),
                    [&](const DiskEntry& e) { return e.isDirectory && e.path() == *chosen; });
    FUZZ_CHECK(found, "the chosen directory is one of the disk's");
  }
  return 0;
}
