/*
 * Recognises a floppy image kept sector by sector from its first bytes, hands the file to the
 * ImageDisk or TeleDisk reader, and serves the flat image that results. Reads and fault texts both
 * divide a byte offset by the layout's sector size and look the result up in the state table. That
 * works only while the table has one entry per sector in the order of the flat bytes. A sector in
 * any state but good fails the read that touches it.
 */
#include "disk/sector_image.h"

#include <algorithm>
#include <string_view>

#include "disk/disk_tree.h"
#include "disk/fat_geometry.h"
#include "disk/imagedisk.h"
#include "disk/teledisk.h"

namespace intro {
namespace {

// Ten bytes that the CRC covers, then the CRC itself in two.
constexpr std::size_t kTeleDiskHeader = 12;

// "TD" or "td", then a header whose CRC holds, or whose fields are at least a TeleDisk's
// (a version from 1.0 to 9.9, one or two sides), so that a damaged header is told as one.
bool looksLikeTeleDisk(std::span<const std::uint8_t> head) {
  if (head.size() < kTeleDiskHeader) return false;
  const bool signature = (head[0] == 'T' && head[1] == 'D') || (head[0] == 't' && head[1] == 'd');
  if (!signature) return false;
  // The stored CRC has its low byte first: bytes 34 12 (hex) stand for 1234.
  if (teleDiskCrc(head.first(10)) == (head[10] | (head[11] << 8))) return true;
  return head[4] >= 10 && head[4] <= 99 && (head[9] == 1 || head[9] == 2);
}

// Undoes the flat order of cylinder, head, sector. With 2 heads and 9 sectors, index 29 is sector
// 3 (29 % 9 + 1) of cylinder 1 (29 / 18), head 1 (11 / 9). Heads and sectors must not be zero, as
// both end up as divisors.
std::string sectorName(const SectorLayout& l, std::size_t index) {
  const std::size_t perCylinder = std::size_t{l.heads} * l.sectors;
  return "sector " + std::to_string(index % l.sectors + 1) + " of cylinder " +
         std::to_string(index / perCylinder) + ", head " +
         std::to_string(index % perCylinder / l.sectors);
}

// The default IoFailure stands for success: readAt() tests the result as a condition and goes on
// to the next sector when it is false.
IoFailure failureOf(SectorState state) {
  switch (state) {
    case SectorState::good:
      return {};
    case SectorState::missing:
      return IoFailure::critical(critical::kSectorNotFound);
    case SectorState::dataError:
      return IoFailure::critical(critical::kDataError);
    case SectorState::unreadable:
    case SectorState::notKept:
      break;
  }
  return IoFailure::critical(critical::kReadFault);
}

}  // namespace

SectorImageFormat sniffSectorImage(std::span<const std::uint8_t> head) {
  constexpr std::string_view kImageDisk = "IMD ";
  // The size is tested first because std::equal takes its length from the signature and would read
  // past a shorter head.
  if (head.size() >= kImageDisk.size() &&
      std::equal(kImageDisk.begin(), kImageDisk.end(), head.begin())) {
    return SectorImageFormat::imageDisk;
  }
  if (looksLikeTeleDisk(head)) {
    // The first letter is enough here, as looksLikeTeleDisk() has already refused a signature of
    // mixed case.
    return head[0] == 't' ? SectorImageFormat::teleDiskAdvanced : SectorImageFormat::teleDisk;
  }
  return SectorImageFormat::none;
}

Result<SectorImage> readSectorImage(std::span<const std::uint8_t> file) {
  switch (sniffSectorImage(file)) {
    case SectorImageFormat::imageDisk:
      return readImageDisk(file);
    case SectorImageFormat::teleDisk:
    case SectorImageFormat::teleDiskAdvanced:
      return readTeleDisk(file);
    case SectorImageFormat::none:
      break;
  }
  return Failure{"it is neither an ImageDisk nor a TeleDisk image"};
}

std::string SectorImage::kind() const {
  std::string name = format == SectorImageFormat::imageDisk          ? "ImageDisk"
                     : format == SectorImageFormat::teleDiskAdvanced ? "TeleDisk advanced"
                                                                     : "TeleDisk";
  // Only 512-byte sectors are named by total size; another sector size, or a total without a name,
  // is spelled out as its geometry.
  const std::string size = layout.sectorBytes == 512 ? floppySizeName(layout.imageBytes()) : "";
  if (!size.empty()) return name + " " + size;
  return name + " " + std::to_string(layout.cylinders) + " x " + std::to_string(layout.heads) +
         " x " + std::to_string(layout.sectors) + " sectors of " +
         std::to_string(layout.sectorBytes) + " bytes";
}

std::string SectorImage::commentText() const {
  std::string out;
  std::size_t at = 0;
  while (at < comment.size()) {
    // Without a final '\n' find() gives npos, which min() brings back to the end, so the last line
    // is kept and the loop stops. Lines are escaped one at a time to keep their breaks: "a\nb"
    // comes out as "a\nb\n".
    const std::size_t end = std::min(comment.find('\n', at), comment.size());
    out += printableName(comment.substr(at, end - at)) + "\n";
    at = end + 1;
  }
  return out;
}

std::string SectorImage::condition() const {
  std::string out;
  if (const std::size_t faulty = faultySectors(); faulty > 0) {
    out = "missing or marked bad: " + std::to_string(faulty) + " of its " +
          std::to_string(states.size()) + " sectors";
  }
  if (unplaced > 0) {
    // One operand has to be a std::string, since two character pointers cannot be added.
    out += (out.empty() ? "" : "; ") + std::string("outside the DOS layout: ") +
           std::to_string(unplaced) + " more it holds (copy protection, or second copies)";
  }
  return out;
}

std::size_t SectorImage::faultySectors() const {
  return static_cast<std::size_t>(std::count_if(
      states.begin(), states.end(), [](SectorState s) { return s != SectorState::good; }));
}

std::string SectorImage::faultOf(std::uint64_t offset) const {
  // A zero sector size must be caught before the division, and an offset past the end before it
  // indexes the states.
  if (layout.sectorBytes == 0 || offset >= bytes.size()) return {};
  const auto index = static_cast<std::size_t>(offset / layout.sectorBytes);
  const std::string sector = sectorName(layout, index);
  switch (states[index]) {
    case SectorState::good:
      return {};
    case SectorState::missing:
      return "the image holds no " + sector;
    case SectorState::unreadable:
      return "the image marks " + sector + " as unreadable (it holds no data for it)";
    case SectorState::dataError:
      return "the image marks " + sector + " as read with a data error (a bad CRC)";
    case SectorState::notKept:
      return "the image left out " + sector + " (it kept only the sectors DOS used)";
  }
  return {};
}

IoFailure SectorImageBytes::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  const std::vector<std::uint8_t>& bytes = image_.bytes;
  // Comparing with the room left avoids the sum of offset and size, which could overflow; the
  // first test keeps the subtraction from wrapping. An empty read exactly at the end passes.
  if (offset > bytes.size() || into.size() > bytes.size() - offset) {
    return IoFailure::critical(critical::kSectorNotFound);
  }
  const std::uint32_t sectorBytes = image_.layout.sectorBytes;
  // An empty read has no last byte, and at offset 0 the "- 1" below would wrap. With 512-byte
  // sectors, 100 bytes at offset 1000 touch sectors 1 and 2 (1099 / 512). The first faulty one
  // decides the failure, before anything is copied.
  if (!into.empty()) {
    const auto first = static_cast<std::size_t>(offset / sectorBytes);
    const auto last = static_cast<std::size_t>((offset + into.size() - 1) / sectorBytes);
    for (std::size_t s = first; s <= last; ++s) {
      if (const IoFailure failure = failureOf(image_.states[s])) return failure;
    }
  }
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
  return {};
}

std::string SectorImageBytes::faultAt(std::uint64_t offset, std::size_t size) const {
  const std::uint32_t sectorBytes = image_.layout.sectorBytes;
  if (sectorBytes == 0) return {};
  // Starts at the beginning of the sector that holds `offset`, so that no sector is stepped over:
  // 100 bytes at 1000 look at 512 and 1024, where steps from 1000 itself would go to 1512 and miss
  // the second.
  for (std::uint64_t at = offset - offset % sectorBytes; at < offset + size; at += sectorBytes) {
    std::string why = image_.faultOf(at);
    if (!why.empty()) return why;
  }
  return {};
}

}  // namespace intro
