/*
 * Turns an ImageDisk file held in memory into a SectorImage. One reader goes through the file from
 * front to back with a single position, at_: the header text is split off first, then tracks are
 * read until the bytes run out, each begun in the collector before its sectors are added. The
 * first failure ends the reading and is what the caller gets. The header's texts are put on the
 * image only once the collector has finished it.
 */
#include "disk/imagedisk.h"

#include <algorithm>
#include <array>
#include <string>

#include "disk/sector_collector.h"

namespace intro {
namespace {

constexpr std::uint8_t kEndOfHeader = 0x1A;
constexpr std::uint8_t kCylinderMap = 0x80;
constexpr std::uint8_t kHeadMap = 0x40;
constexpr std::uint8_t kLastMode = 5;
constexpr std::uint8_t kLastSizeCode = 6;
constexpr std::uint8_t kLastRecordType = 8;

// What each record type holds: data (or one byte for all of it) and whether the sector
// was read with a data error. A deleted-data mark alone does not keep DOS from reading it.
struct RecordType {
  bool hasData;
  bool compressed;
  bool dataError;
};
// Indexed by the record's type byte, which readSector first checks against kLastRecordType: type 6
// finds one byte for the whole sector, read with a data error.
constexpr std::array<RecordType, 9> kRecordTypes{{
    {false, false, false},
    {true, false, false},
    {true, true, false},
    {true, false, false},
    {true, true, false},
    {true, false, true},
    {true, true, true},
    {true, false, true},
    {true, true, true},
}};

class ImageDiskReader {
 public:
  explicit ImageDiskReader(std::span<const std::uint8_t> file) : file_(file) {}

  Result<SectorImage> read() {
    const auto end = std::find(file_.begin(), file_.end(), kEndOfHeader);
    if (end == file_.end()) return Failure{"its ImageDisk header never ends (no byte 1A)"};
    at_ = static_cast<std::size_t>(end - file_.begin()) + 1;
    splitHeader(std::string(file_.begin(), end));
    // Each pass takes at least a track's five header bytes or fails, so the loop ends.
    while (at_ < file_.size()) {
      if (Result<void> track = readTrack(); !track) return track.failure();
    }
    Result<SectorImage> image = collector_.finish(SectorImageFormat::imageDisk);
    if (image) {
      image->made = std::move(made_);
      image->comment = std::move(comment_);
    }
    return image;
  }

 private:
  // The first line says what made the image and when; the rest is the comment.
  void splitHeader(std::string header) {
    header.erase(std::remove(header.begin(), header.end(), '\r'), header.end());
    const std::size_t line = header.find('\n');
    // Without a newline, substr takes the whole header and the comment stays empty.
    made_ = header.substr(0, line);
    if (line != std::string::npos) comment_ = header.substr(line + 1);
    while (!comment_.empty() && comment_.back() == '\n') comment_.pop_back();
    // A comment that is not empty ends in exactly one newline, however many the header had.
    if (!comment_.empty()) comment_ += '\n';
  }

  // An empty span means that too few bytes are left, and at_ then stays put; it is also what
  // asking for 0 bytes gives, so callers must tell the two apart.
  std::span<const std::uint8_t> take(std::size_t n) {
    if (n > file_.size() - at_) return {};
    const auto bytes = file_.subspan(at_, n);
    at_ += n;
    return bytes;
  }

  Failure cutShort() const {
    return Failure{"it is cut short in its track of " + where_ +
                   " (the ImageDisk file ends early)"};
  }

  Result<void> readTrack() {
    const auto header = take(5);
    if (header.empty()) return Failure{"it is cut short in a track's header (the file ends early)"};
    const unsigned cylinder = header[1];
    // The top two bits are the map flags: 0x81 is head 1 with a cylinder map.
    const unsigned head = header[2] & 0x3F;
    where_ = "cylinder " + std::to_string(cylinder) + ", head " + std::to_string(head);
    if (header[0] > kLastMode) {
      return Failure{"its track of " + where_ + " has mode " + std::to_string(header[0]) +
                     ", not one of ImageDisk's 0 to 5"};
    }
    if (header[4] > kLastSizeCode) {
      return Failure{"its track of " + where_ + " has sector size code " +
                     std::to_string(header[4]) +
                     ", not one of ImageDisk's 0 to 6 (128 to 8192 bytes)"};
    }
    if (Result<void> begun = collector_.beginTrack(cylinder, head); !begun) return begun;
    const std::size_t count = header[3];
    const auto numbers = take(count);
    // The maps follow the numbers in this order. Where a map is absent, numbers stands in only to
    // pass the test for empty spans; the flags are tested again before a map's values are used.
    const auto cylinders = (header[2] & kCylinderMap) ? take(count) : numbers;
    const auto heads = (header[2] & kHeadMap) ? take(count) : numbers;
    if (count > 0 && (numbers.empty() || cylinders.empty() || heads.empty())) return cutShort();
    // Size code 2 gives 128 << 2 = 512 bytes.
    const std::uint32_t bytes = std::uint32_t{128} << header[4];
    for (std::size_t s = 0; s < count; ++s) {
      const SectorId id{
          (header[2] & kCylinderMap) ? cylinders[s] : static_cast<std::uint8_t>(cylinder),
          (header[2] & kHeadMap) ? heads[s] : static_cast<std::uint8_t>(head), numbers[s]};
      if (Result<void> sector = readSector(id, bytes); !sector) return sector;
    }
    return {};
  }

  Result<void> readSector(SectorId id, std::uint32_t bytes) {
    const auto type = take(1);
    if (type.empty()) return cutShort();
    if (type[0] > kLastRecordType) {
      return Failure{"its sector " + std::to_string(id.number) + " of " + where_ +
                     " has record type " + std::to_string(type[0]) +
                     ", not one of ImageDisk's 0 to 8"};
    }
    const RecordType kind = kRecordTypes[type[0]];
    const SectorState state = !kind.hasData    ? SectorState::unreadable
                              : kind.dataError ? SectorState::dataError
                                               : SectorState::good;
    if (!kind.hasData) return collector_.addEmpty(id, bytes, state);
    // The data is taken even when it will be dropped for a data error, so that at_ reaches the
    // next record.
    const auto data = take(kind.compressed ? 1 : bytes);
    if (data.empty()) return cutShort();
    // The bytes of a sector read with a data error are never what DOS would be given.
    if (state != SectorState::good) return collector_.addEmpty(id, bytes, state);
    if (kind.compressed) return collector_.addFilled(id, bytes, state, data[0]);
    Result<std::span<std::uint8_t>> room = collector_.addData(id, bytes, state);
    if (!room) return room.failure();
    std::copy(data.begin(), data.end(), room->begin());
    return {};
  }

  std::span<const std::uint8_t> file_;
  std::size_t at_ = 0;
  std::string where_;
  std::string made_;
  std::string comment_;
  SectorCollector collector_;
};

}  // namespace

Result<SectorImage> readImageDisk(std::span<const std::uint8_t> file) {
  return ImageDiskReader(file).read();
}

}  // namespace intro
