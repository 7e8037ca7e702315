#include "disk/sector_collector.h"

#include <algorithm>
#include <string>

namespace intro {
namespace {

constexpr unsigned kCylinders = 100;
constexpr unsigned kHeads = 2;
constexpr std::size_t kMaxData = std::size_t{4} << 20;
constexpr std::uint64_t kMaxImage = std::uint64_t{4} << 20;

std::string trackName(unsigned cylinder, unsigned head) {
  return "cylinder " + std::to_string(cylinder) + ", head " + std::to_string(head);
}

}  // namespace

Result<void> SectorCollector::beginTrack(unsigned cylinder, unsigned head) {
  if (cylinder >= kCylinders) {
    return Failure{"a track names cylinder " + std::to_string(cylinder) +
                   ", beyond the 100 of any floppy"};
  }
  if (head >= kHeads) {
    return Failure{"a track names head " + std::to_string(head) +
                   ", where a floppy has heads 0 and 1"};
  }
  const std::size_t track = std::size_t{cylinder} * kHeads + head;
  if (seen_[track]) return Failure{"it holds the track of " + trackName(cylinder, head) + " twice"};
  seen_[track] = true;
  cylinder_ = cylinder;
  head_ = head;
  return {};
}

Result<std::span<std::uint8_t>> SectorCollector::addData(SectorId id, std::uint32_t bytes,
                                                         SectorState state) {
  if (bytes > kMaxData - data_.size()) {
    return Failure{"it holds more sector data than any floppy (over 4 MiB)"};
  }
  const std::size_t at = data_.size();
  data_.resize(at + bytes);
  records_.push_back({static_cast<std::uint8_t>(cylinder_), static_cast<std::uint8_t>(head_), id,
                      bytes, state, false, 0, at});
  return std::span<std::uint8_t>(data_).subspan(at, bytes);
}

void SectorCollector::addFilled(SectorId id, std::uint32_t bytes, SectorState state,
                                std::uint8_t fill) {
  records_.push_back({static_cast<std::uint8_t>(cylinder_), static_cast<std::uint8_t>(head_), id,
                      bytes, state, true, fill, 0});
}

void SectorCollector::addEmpty(SectorId id, std::uint32_t bytes, SectorState state) {
  addFilled(id, bytes, state, 0);
}

// A read of the layout finds a sector by the ID of the track it seeks to, its number and
// the layout's size.
bool SectorCollector::fitsPlace(const Record& r, const SectorLayout& layout) const {
  return r.id.cylinder == r.trackCylinder && r.id.head == r.trackHead && r.id.number >= 1 &&
         r.id.number <= layout.sectors && r.bytes == layout.sectorBytes;
}

// Sectors 1 to n of cylinder 0, head 0, as many as follow each other from 1, all of the
// size of sector 1: how DOS formats every track of a floppy.
Result<SectorLayout> SectorCollector::layoutOfFirstTrack() const {
  SectorLayout layout;
  std::vector<bool> numbers(256);
  for (const Record& r : records_) {
    if (r.trackCylinder != 0 || r.trackHead != 0 || r.id.cylinder != 0 || r.id.head != 0) continue;
    if (r.id.number == 1 && layout.sectorBytes == 0) layout.sectorBytes = r.bytes;
  }
  if (layout.sectorBytes == 0) {
    return Failure{"its first track (cylinder 0, head 0) holds no sector 1, so it is no DOS disk"};
  }
  for (const Record& r : records_) {
    if (r.trackCylinder == 0 && r.trackHead == 0 && r.id.cylinder == 0 && r.id.head == 0 &&
        r.bytes == layout.sectorBytes) {
      numbers[r.id.number] = true;
    }
  }
  while (layout.sectors + 1 < numbers.size() && numbers[layout.sectors + 1]) ++layout.sectors;
  for (const Record& r : records_) {
    layout.cylinders = std::max<std::uint32_t>(layout.cylinders, r.trackCylinder + 1u);
    layout.heads = std::max<std::uint32_t>(layout.heads, r.trackHead + 1u);
  }
  if (layout.imageBytes() > kMaxImage) {
    return Failure{"its layout (" + std::to_string(layout.cylinders) + " cylinders, " +
                   std::to_string(layout.heads) + " heads, " + std::to_string(layout.sectors) +
                   " sectors of " + std::to_string(layout.sectorBytes) +
                   " bytes) is larger than any floppy"};
  }
  return layout;
}

void SectorCollector::place(const Record& r, SectorImage& image) const {
  const SectorLayout& l = image.layout;
  const std::size_t index =
      (std::size_t{r.trackCylinder} * l.heads + r.trackHead) * l.sectors + r.id.number - 1;
  // The first of two copies is the one a read finds first.
  if (image.states[index] != SectorState::missing) {
    ++image.unplaced;
    return;
  }
  image.states[index] = r.state;
  if (r.state != SectorState::good) return;
  const auto out = image.bytes.begin() + static_cast<std::ptrdiff_t>(index * l.sectorBytes);
  if (r.filled) {
    std::fill_n(out, l.sectorBytes, r.fill);
  } else {
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(r.at), l.sectorBytes, out);
  }
}

Result<SectorImage> SectorCollector::finish(SectorImageFormat format) {
  Result<SectorLayout> layout = layoutOfFirstTrack();
  if (!layout) return layout.failure();
  SectorImage image;
  image.format = format;
  image.layout = *layout;
  image.bytes.assign(static_cast<std::size_t>(layout->imageBytes()), 0);
  image.states.assign(image.bytes.size() / layout->sectorBytes, SectorState::missing);
  for (const Record& r : records_) {
    if (fitsPlace(r, *layout)) {
      place(r, image);
    } else {
      ++image.unplaced;
    }
  }
  return image;
}

}  // namespace intro
