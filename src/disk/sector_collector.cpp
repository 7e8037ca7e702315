#include "disk/sector_collector.h"

#include <algorithm>
#include <string>

namespace intro {
namespace {

constexpr unsigned kCylinders = 100;
constexpr unsigned kHeads = 2;
constexpr std::size_t kMaxData = std::size_t{4} << 20;
constexpr std::uint64_t kMaxImage = std::uint64_t{4} << 20;
// Most floppies have 80 cylinders or fewer: room for them at once spares a copy of the
// flat image as it grows.
constexpr unsigned kUsualCylinders = 80;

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
  // The first track has ended once another begins: its sectors give the layout.
  if (!fixed_ && seen_[0]) {
    if (Result<void> fixed = fixLayout(); !fixed) return fixed;
  }
  seen_[track] = true;
  cylinder_ = cylinder;
  head_ = head;
  return {};
}

Result<std::span<std::uint8_t>> SectorCollector::addData(SectorId id, std::uint32_t bytes,
                                                         SectorState state) {
  if (bytes > kMaxData - dataBytes_) {
    return Failure{"it holds more sector data than any floppy (over 4 MiB)"};
  }
  dataBytes_ += bytes;
  return add(id, bytes, state, false, 0);
}

Result<void> SectorCollector::addFilled(SectorId id, std::uint32_t bytes, SectorState state,
                                        std::uint8_t fill) {
  Result<std::span<std::uint8_t>> added = add(id, bytes, state, true, fill);
  if (!added) return added.failure();
  return {};
}

Result<void> SectorCollector::addEmpty(SectorId id, std::uint32_t bytes, SectorState state) {
  return addFilled(id, bytes, state, 0);
}

// Where the sector goes: its place in the flat image, or (without a place, or before the
// layout is known) the scratch or waiting bytes. A filled sector is filled at once.
Result<std::span<std::uint8_t>> SectorCollector::add(SectorId id, std::uint32_t bytes,
                                                     SectorState state, bool filled,
                                                     std::uint8_t fill) {
  if (head_ == 1) secondHead_ = true;
  if (!fixed_) {
    const std::size_t at = pendingData_.size();
    if (!filled) pendingData_.resize(at + bytes);
    pending_.push_back({static_cast<std::uint8_t>(cylinder_), static_cast<std::uint8_t>(head_), id,
                        bytes, state, filled, fill, at});
    return std::span<std::uint8_t>(pendingData_).subspan(at, filled ? 0 : bytes);
  }
  if (Result<void> grown = growTo(cylinder_); !grown) return grown.failure();
  const std::optional<std::size_t> slot = slotFor(cylinder_, head_, id, bytes);
  if (!slot) ++unplaced_;
  if (slot) states_[*slot] = state;
  if (!slot || state != SectorState::good) {
    scratch_.resize(bytes);
    return std::span<std::uint8_t>(scratch_);
  }
  const auto out = std::span<std::uint8_t>(flat_).subspan(*slot * layout_.sectorBytes, bytes);
  if (filled) std::fill(out.begin(), out.end(), fill);
  return out;
}

// A read of the layout finds a sector by the ID of the track it seeks to, its number and
// the layout's size; of two copies, the first.
std::optional<std::size_t> SectorCollector::slotFor(unsigned cylinder, unsigned head, SectorId id,
                                                    std::uint32_t bytes) {
  if (id.cylinder != cylinder || id.head != head || id.number < 1 || id.number > layout_.sectors ||
      bytes != layout_.sectorBytes) {
    return std::nullopt;
  }
  const std::size_t index =
      (std::size_t{cylinder} * kHeads + head) * layout_.sectors + id.number - 1;
  if (states_[index] != SectorState::missing) return std::nullopt;
  return index;
}

Result<void> SectorCollector::growTo(unsigned cylinder) {
  SectorLayout wanted = layout_;
  wanted.cylinders = std::max(layout_.cylinders, cylinder + 1);
  if (wanted.cylinders == layout_.cylinders) return {};
  if (wanted.imageBytes() > kMaxImage) {
    return Failure{"its layout (" + std::to_string(wanted.cylinders) + " cylinders, " +
                   std::to_string(wanted.heads) + " heads, " + std::to_string(wanted.sectors) +
                   " sectors of " + std::to_string(wanted.sectorBytes) +
                   " bytes) is larger than any floppy"};
  }
  layout_ = wanted;
  flat_.resize(static_cast<std::size_t>(layout_.imageBytes()), 0);
  states_.resize(flat_.size() / layout_.sectorBytes, SectorState::missing);
  return {};
}

// Sectors 1 to n of cylinder 0, head 0, as many as follow each other from 1, all of the
// size of sector 1: how DOS formats every track of a floppy. The sectors that waited for
// it are then put in their places.
Result<void> SectorCollector::fixLayout() {
  std::vector<bool> numbers(256);
  for (const Pending& p : pending_) {
    if (p.trackCylinder != 0 || p.trackHead != 0 || p.id.cylinder != 0 || p.id.head != 0) continue;
    if (p.id.number == 1 && layout_.sectorBytes == 0) layout_.sectorBytes = p.bytes;
  }
  if (layout_.sectorBytes == 0) {
    return Failure{"its first track (cylinder 0, head 0) holds no sector 1, so it is no DOS disk"};
  }
  for (const Pending& p : pending_) {
    if (p.trackCylinder == 0 && p.trackHead == 0 && p.id.cylinder == 0 && p.id.head == 0 &&
        p.bytes == layout_.sectorBytes) {
      numbers[p.id.number] = true;
    }
  }
  while (layout_.sectors + 1 < numbers.size() && numbers[layout_.sectors + 1]) ++layout_.sectors;
  layout_.heads = kHeads;
  fixed_ = true;
  const std::uint64_t usual =
      std::uint64_t{kUsualCylinders} * kHeads * layout_.sectors * layout_.sectorBytes;
  flat_.reserve(static_cast<std::size_t>(std::min(usual, kMaxImage)));
  for (const Pending& p : pending_) {
    if (Result<void> grown = growTo(p.trackCylinder); !grown) return grown;
    const std::optional<std::size_t> slot = slotFor(p.trackCylinder, p.trackHead, p.id, p.bytes);
    if (!slot) {
      ++unplaced_;
      continue;
    }
    states_[*slot] = p.state;
    if (p.state != SectorState::good) continue;
    const auto out = flat_.begin() + static_cast<std::ptrdiff_t>(*slot * layout_.sectorBytes);
    if (p.filled) {
      std::fill_n(out, p.bytes, p.fill);
    } else {
      std::copy_n(pendingData_.begin() + static_cast<std::ptrdiff_t>(p.at), p.bytes, out);
    }
  }
  pending_ = {};
  pendingData_ = {};
  return {};
}

// Each cylinder's head-0 track moved down over the room kept for a second head.
void SectorCollector::compactToOneHead() {
  const std::size_t trackSectors = layout_.sectors;
  const std::size_t trackBytes = trackSectors * layout_.sectorBytes;
  for (std::size_t c = 1; c < layout_.cylinders; ++c) {
    std::copy_n(flat_.begin() + static_cast<std::ptrdiff_t>(2 * c * trackBytes), trackBytes,
                flat_.begin() + static_cast<std::ptrdiff_t>(c * trackBytes));
    std::copy_n(states_.begin() + static_cast<std::ptrdiff_t>(2 * c * trackSectors), trackSectors,
                states_.begin() + static_cast<std::ptrdiff_t>(c * trackSectors));
  }
  layout_.heads = 1;
  flat_.resize(static_cast<std::size_t>(layout_.imageBytes()));
  states_.resize(flat_.size() / layout_.sectorBytes);
}

Result<SectorImage> SectorCollector::finish(SectorImageFormat format) {
  if (!fixed_) {
    if (Result<void> fixed = fixLayout(); !fixed) return fixed.failure();
  }
  if (!secondHead_) compactToOneHead();
  SectorImage image;
  image.format = format;
  image.layout = layout_;
  image.bytes = std::move(flat_);
  image.states = std::move(states_);
  image.unplaced = unplaced_;
  return image;
}

}  // namespace intro
