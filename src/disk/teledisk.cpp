/*
 * Decodes a TeleDisk image held in memory into a SectorImage. The entry function checks the
 * header's CRC, refuses split files and the older compression, and hands the rest to a reader.
 * That reader pulls the comment, the tracks and their sectors from one forward-only stream, which
 * hides whether the bytes are stored or compressed. Nothing can be read again, so each step must
 * take exactly its own bytes or the next one starts in the wrong place. Sector data is unpacked
 * straight into room given by the collector, whose finish() makes the result once the end mark is
 * met.
 */
#include "disk/teledisk.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "disk/lzhuf.h"
#include "disk/sector_collector.h"

namespace intro {
namespace {

constexpr std::size_t kHeaderBytes = 12;
constexpr std::uint8_t kHasComment = 0x80;
constexpr std::uint8_t kFirstLzhufVersion = 20;
constexpr std::uint8_t kEndOfTracks = 0xFF;
constexpr std::uint8_t kCrcError = 0x02;
constexpr std::uint8_t kNotAllocated = 0x10;
constexpr std::uint8_t kNoDataField = 0x20;
constexpr std::uint8_t kLastSizeCode = 6;
// More than the TeleDisk image of any floppy, sector headers and all.
constexpr std::size_t kMaxStream = std::size_t{8} << 20;

// Low byte first: 34 12 gives 0x1234. The caller must know that `at + 1` is inside `b`, as nothing
// is checked here.
std::uint16_t word(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::string twoDigits(unsigned n) {
  std::string digits = std::to_string(n);
  if (digits.size() < 2) digits.insert(0, 1, '0');
  return digits;
}

// The bytes after the header, as stored or through the LZHUF decoder.
class TeleDiskStream {
 public:
  TeleDiskStream(std::span<const std::uint8_t> rest, bool compressed) : rest_(rest) {
    if (compressed) lzhuf_.emplace(rest);
  }
  bool compressed() const { return lzhuf_.has_value(); }
  // Whether all of `into` could be filled.
  bool take(std::span<std::uint8_t> into) {
    // `taken_` never passes kMaxStream, so the subtraction cannot wrap. The limit counts bytes
    // after decompression, which bounds how far a small compressed file can expand.
    if (into.size() > kMaxStream - taken_) return false;
    taken_ += into.size();
    if (lzhuf_) return lzhuf_->read(into) == into.size();
    // Compared with what is left rather than as `at_ + size`, and `at_` stays put when the request
    // does not fit.
    if (into.size() > rest_.size() - at_) return false;
    std::copy_n(rest_.begin() + static_cast<std::ptrdiff_t>(at_), into.size(), into.begin());
    at_ += into.size();
    return true;
  }

 private:
  std::span<const std::uint8_t> rest_;
  std::size_t at_ = 0;
  std::size_t taken_ = 0;
  // Set only for a compressed image, and its presence is what take() and compressed() test.
  std::optional<LzhufReader> lzhuf_;
};

class TeleDiskReader {
 public:
  // `file` must hold the whole header, which readTeleDisk() checks first. The stream keeps a view
  // of the bytes, not a copy, so they must outlive the reader.
  TeleDiskReader(std::span<const std::uint8_t> file, bool compressed)
      : stepping_(file[7]), stream_(file.subspan(kHeaderBytes), compressed) {}

  Result<SectorImage> read(SectorImageFormat format) {
    if ((stepping_ & kHasComment) != 0) {
      if (Result<void> comment = readComment(); !comment) return comment.failure();
    }
    for (;;) {
      std::array<std::uint8_t, 1> count{};
      // Only the 255 mark ends an image well; running out of bytes where a sector count is due is
      // a failure, even after whole tracks.
      if (!stream_.take(count)) return cutShort("before its end-of-tracks mark");
      if (count[0] == kEndOfTracks) break;
      if (Result<void> track = readTrack(count[0]); !track) return track.failure();
    }
    Result<SectorImage> image = collector_.finish(format);
    if (image) {
      image->made = std::move(made_);
      image->comment = std::move(comment_);
    }
    return image;
  }

 private:
  Failure cutShort(const std::string& where) const {
    return Failure{"it is cut short " + where +
                   (stream_.compressed() ? " (its compressed data ends early)"
                                         : " (the TeleDisk file ends early)")};
  }

  // Its date (years from 1900, months from 0) and its lines, each ended by a zero byte.
  Result<void> readComment() {
    std::array<std::uint8_t, 10> header{};
    if (!stream_.take(header)) return cutShort("in its comment");
    std::vector<std::uint8_t> text(word(header, 2));
    if (!stream_.take(text)) return cutShort("in its comment");
    // Bytes 95, 0, 7, 9, 5, 3 give "1995-01-07 09:05:03": the month is stored from 0, so it gains
    // one, and the day is used as it stands.
    made_ = std::to_string(1900 + header[4]) + "-" + twoDigits(header[5] + 1u) + "-" +
            twoDigits(header[6]) + " " + twoDigits(header[7]) + ":" + twoDigits(header[8]) + ":" +
            twoDigits(header[9]);
    std::string line;
    for (const std::uint8_t b : text) {
      if (b != 0) {
        line.push_back(static_cast<char>(b));
        continue;
      }
      comment_ += line + "\n";
      line.clear();
    }
    // A last line with no zero byte after it is still kept.
    if (!line.empty()) comment_ += line + "\n";
    while (comment_.size() >= 2 && comment_.ends_with("\n\n")) comment_.pop_back();
    // The loop above stops at one newline, so a comment made of blank lines alone is "\n" here and
    // becomes empty.
    if (comment_ == "\n") comment_.clear();
    return {};
  }

  Result<void> readTrack(unsigned count) {
    std::array<std::uint8_t, 3> header{};
    if (!stream_.take(header)) return cutShort("in a track's header");
    // The head's high bit marks a track recorded in single density.
    const unsigned cylinder = header[0];
    // The mask keeps the density mark out of the head number: 0x81 is head 1.
    const unsigned head = header[1] & 0x7F;
    // Set before any sector is read, because the failures of readSector() and damaged() name the
    // track by it.
    where_ = "cylinder " + std::to_string(cylinder) + ", head " + std::to_string(head);
    if (Result<void> begun = collector_.beginTrack(cylinder, head); !begun) return begun;
    for (unsigned s = 0; s < count; ++s) {
      if (Result<void> sector = readSector(); !sector) return sector;
    }
    return {};
  }

  // Reads one sector: its six-byte header and, unless the flags or size code rule it out, a data
  // block that decode() unpacks into the collector's room.
  Result<void> readSector() {
    std::array<std::uint8_t, 6> header{};
    if (!stream_.take(header)) return cutShort("in its track of " + where_);
    const SectorId id{header[0], header[1], header[2]};
    const std::uint8_t code = header[3];
    const std::uint8_t flags = header[4];
    // Code 2 gives 128 << 2 = 512 bytes and code 6 gives 8192. A larger code is never shifted by;
    // its size is 0.
    const std::uint32_t bytes = code <= kLastSizeCode ? std::uint32_t{128} << code : 0;
    // Such a sector has no data block in the stream, so it must return before one is read, or the
    // next sector's header would be taken for it. With both flags set, notKept wins over
    // unreadable.
    if ((flags & (kNotAllocated | kNoDataField)) != 0 || code > kLastSizeCode) {
      return collector_.addEmpty(
          id, bytes, (flags & kNotAllocated) != 0 ? SectorState::notKept : SectorState::unreadable);
    }
    std::array<std::uint8_t, 3> block{};
    if (!stream_.take(block)) return cutShort("in its track of " + where_);
    const std::size_t length = word(block, 0);
    // The length counts the method byte, already read as block[2], so the payload is one byte
    // shorter. A length of 0 would wrap to a huge size in that subtraction.
    if (length == 0) return damaged(id, "has a data block of no length");
    std::vector<std::uint8_t> payload(length - 1);
    if (!stream_.take(payload)) return cutShort("in its track of " + where_);
    // A sector read with a CRC error keeps its bytes and is only marked by its state.
    const SectorState state = (flags & kCrcError) != 0 ? SectorState::dataError : SectorState::good;
    Result<std::span<std::uint8_t>> room = collector_.addData(id, bytes, state);
    if (!room) return room.failure();
    return decode(id, block[2], payload, *room);
  }

  Failure damaged(SectorId id, const std::string& what) const {
    return Failure{"its sector " + std::to_string(id.number) + " of " + where_ + " " + what};
  }

  // Succeeds only when `out` is filled exactly; data of the wrong size is a failure, not padded or
  // cut.
  Result<void> decode(SectorId id, std::uint8_t method, std::span<const std::uint8_t> in,
                      std::span<std::uint8_t> out) const {
    switch (method) {
      case 0:
        if (in.size() != out.size()) {
          return damaged(id, "holds " + std::to_string(in.size()) + " bytes, not its " +
                                 std::to_string(out.size()));
        }
        std::copy(in.begin(), in.end(), out.begin());
        return {};
      case 1:
        // The four bytes are a 16-bit repeat count and the two-byte pattern, so a 512-byte sector
        // needs a count of 256. The match also proves the size even, which keeps `out[i + 1]`
        // below in range.
        if (in.size() != 4 || std::size_t{word(in, 0)} * 2 != out.size()) {
          return damaged(id, "has a repeated pattern that does not fill it");
        }
        if (in[2] == in[3]) {
          std::fill(out.begin(), out.end(), in[2]);
        } else {
          for (std::size_t i = 0; i < out.size(); i += 2) {
            out[i] = in[2];
            out[i + 1] = in[3];
          }
        }
        return {};
      case 2:
        return decodeRuns(id, in, out);
      default:
        return damaged(
            id, "is stored by method " + std::to_string(method) + ", not one of TeleDisk's 0 to 2");
    }
  }

  // Blocks of a kind byte and a count: kind 0 is `count` bytes as they stand, kind k a
  // fragment of 2^k bytes repeated `count` times.
  Result<void> decodeRuns(SectorId id, std::span<const std::uint8_t> in,
                          std::span<std::uint8_t> out) const {
    // `at` counts bytes used from `in` and `made` bytes written to `out`. Neither passes its
    // span's size, so the subtractions below cannot wrap.
    std::size_t at = 0;
    std::size_t made = 0;
    while (made < out.size()) {
      if (in.size() - at < 2) return damaged(id, "has run data that ends before the sector");
      const unsigned kind = in[at];
      const std::size_t count = in[at + 1];
      at += 2;
      // Kind 1 with count 4 is a 2-byte fragment making 8 bytes. Kinds from 8 up get a fragment of
      // 0, which the next check refuses.
      const std::size_t fragment = kind == 0 ? count : (kind < 8 ? std::size_t{1} << kind : 0);
      const std::size_t total = kind == 0 ? count : fragment * count;
      if (fragment == 0 && kind != 0) return damaged(id, "has a run of a kind TeleDisk lacks");
      if (in.size() - at < fragment) return damaged(id, "has run data that ends inside a run");
      if (total > out.size() - made) return damaged(id, "has run data that runs past the sector");
      const auto from = in.begin() + static_cast<std::ptrdiff_t>(at);
      // A literal has `fragment` equal to `total` and is copied in one pass. An empty literal has
      // both at 0, so the loop is not entered and cannot spin on a step of 0.
      for (std::size_t done = 0; done < total; done += fragment) {
        std::copy_n(from, fragment, out.begin() + static_cast<std::ptrdiff_t>(made + done));
      }
      // The fragment stands in the input once, however often it was repeated.
      at += fragment;
      made += total;
    }
    return {};
  }

  std::uint8_t stepping_;
  TeleDiskStream stream_;
  SectorCollector collector_;
  std::string where_;
  std::string made_;
  std::string comment_;
};

}  // namespace

std::uint16_t teleDiskCrc(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0;
  for (const std::uint8_t b : bytes) {
    crc ^= static_cast<std::uint16_t>(b << 8);
    for (int bit = 0; bit < 8; ++bit) {
      // The cast drops the bit shifted out of the top. The single byte 0x01 is shifted up to
      // 0x8000 in seven steps, and the eighth leaves 0xA097.
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0xA097 : crc << 1);
    }
  }
  return crc;
}

Result<SectorImage> readTeleDisk(std::span<const std::uint8_t> file) {
  if (file.size() < kHeaderBytes) return Failure{"it is cut short in its TeleDisk header"};
  const std::uint16_t stored = word(file, 10);
  // The CRC covers the ten bytes before it and is checked before any other header field is
  // believed.
  const std::uint16_t computed = teleDiskCrc(file.first(10));
  if (stored != computed) {
    return Failure{"its TeleDisk header is damaged (its CRC says " + std::to_string(stored) +
                   ", its bytes give " + std::to_string(computed) + ")"};
  }
  if (file[2] != 0) {
    return Failure{"it is part " + std::to_string(file[2] + 1u) +
                   " of a TeleDisk image split over several files, which the intro does not "
                   "read"};
  }
  const bool compressed = file[0] == 't';
  // The version is held as tens and units: 15 is reported as 1.5, and 20 is the first accepted
  // here.
  if (compressed && file[4] < kFirstLzhufVersion) {
    return Failure{"it is compressed with the LZW of TeleDisk " + std::to_string(file[4] / 10) +
                   "." + std::to_string(file[4] % 10) +
                   ", which the intro does not read; TeleDisk 2 can store it uncompressed"};
  }
  return TeleDiskReader(file, compressed)
      .read(compressed ? SectorImageFormat::teleDiskAdvanced : SectorImageFormat::teleDisk);
}

}  // namespace intro
