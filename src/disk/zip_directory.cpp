/*
 * Lists the members of a ZIP file and finds where each one's data starts. It searches back from
 * the file's end for the end record, takes wider values from a ZIP64 record where there is one,
 * then walks the central directory entry by entry. Member offsets are corrected for any bytes put
 * before the archive, so the later lookup of a member's data needs the ZipMember as the directory
 * reader returned it. Lengths from the file are checked against what is there before they are used
 * to read or slice.
 */
#include "disk/zip_directory.h"

#include <algorithm>

#include "disk/zip_fields.h"

namespace intro {
namespace {

using zip_fields::u16;
using zip_fields::u32;
using zip_fields::u64;

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kZip64End = 0x06064b50;
constexpr std::uint32_t kCentralEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::size_t kEndLength = 22;
constexpr std::size_t kEntryLength = 46;
constexpr std::size_t kLocalLength = 30;
constexpr std::uint32_t kAsked32 = 0xFFFFFFFF;  // "see the ZIP64 field"

Failure zipFault(const std::string& why) {
  return Failure{"not a readable ZIP: " + why};
}

// Reads `length` bytes at `offset` into a new vector, checking the range before allocating, so a
// false length cannot ask for more than the file holds. `what` names the range in the failure.
Result<std::vector<std::uint8_t>> readRange(ImageBytes& file, std::uint64_t offset,
                                            std::uint64_t length, const char* what) {
  // Written without `offset + length`, which could wrap for 64-bit values from the file. In a file
  // of 100 bytes, offset 90 with length 20 fails because 20 is more than 10.
  if (offset > file.size() || length > file.size() - offset) {
    return zipFault(std::string(what) + " runs past the end of the file");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  if (file.readAt(offset, bytes)) return Failure{"the archive cannot be read"};
  return bytes;
}

struct EndRecord {
  std::uint64_t entries = 0;
  std::uint64_t directorySize = 0;
  std::uint64_t directoryOffset = 0;
  std::uint64_t directoryEnd = 0;  // where the directory is found to end: the record's start
};

// The ZIP64 end record, where a locator just before the end record points to one; it
// then stands between the directory and the end record, and its fields are the wide ones.
Result<void> readZip64End(ImageBytes& file, EndRecord& end, bool needed) {
  // The locator is 20 bytes long, so with fewer before the end record there can be none, and the
  // subtraction below would wrap.
  if (end.directoryEnd < 20) {
    if (needed) return zipFault("the ZIP64 end record is missing");
    return {};
  }
  Result<std::vector<std::uint8_t>> locator =
      readRange(file, end.directoryEnd - 20, 20, "the ZIP64 locator");
  if (!locator) return locator.failure();
  // Without a locator this is a plain archive, and the narrow fields stand unless one of them
  // pointed to ZIP64.
  if (u32(*locator, 0) != kZip64Locator) {
    if (needed) return zipFault("the ZIP64 end record is missing");
    return {};
  }
  if (u32(*locator, 16) > 1) return zipFault("the archive spans several disks");
  const std::uint64_t at = u64(*locator, 8);
  Result<std::vector<std::uint8_t>> record = readRange(file, at, 56, "the ZIP64 end record");
  if (!record) return record.failure();
  if (u32(*record, 0) != kZip64End) return zipFault("the ZIP64 end record is damaged");
  if (u32(*record, 16) != 0 || u32(*record, 20) != 0) {
    return zipFault("the archive spans several disks");
  }
  // Once a ZIP64 record is found all three values come from it, even those that fitted the narrow
  // fields.
  end.entries = u64(*record, 32);
  end.directorySize = u64(*record, 40);
  end.directoryOffset = u64(*record, 48);
  // The directory now ends where this record starts. readZipDirectory() counts back from here, so
  // leaving the old end would misplace the directory's start.
  end.directoryEnd = at;
  return {};
}

// The last end record whose comment fits in the file.
Result<EndRecord> findEnd(ImageBytes& file) {
  // The record is 22 bytes and its comment at most 65535, so it must start within the last 65557
  // bytes.
  const std::uint64_t tail = std::min<std::uint64_t>(file.size(), kEndLength + 0xFFFF);
  if (tail < kEndLength) return zipFault("no end record");
  Result<std::vector<std::uint8_t>> bytes = readRange(file, file.size() - tail, tail, "");
  if (!bytes) return bytes.failure();
  const std::span<const std::uint8_t> b = *bytes;
  // Runs from the last place a whole record fits down to 0. The test comes before the decrement,
  // so the unsigned index never goes below 0 in the body; a tail of 22 bytes tries only index 0.
  for (std::size_t i = static_cast<std::size_t>(tail) - kEndLength + 1; i-- > 0;) {
    // A signature can turn up by chance inside other bytes, so the comment length must also fit in
    // what follows.
    if (u32(b, i) != kEndSignature || i + kEndLength + u16(b, i + 20) > tail) continue;
    // Disk numbers are 0 in a single-file archive. 0xFFFF in the first means that the ZIP64 record
    // holds it, and readZip64End() checks it there.
    if ((u16(b, i + 4) | u16(b, i + 6)) != 0 && u16(b, i + 4) != 0xFFFF) {
      return zipFault("the archive spans several disks");
    }
    // `i` counts within the tail, so the tail's own offset is added to give a place in the file.
    EndRecord end{u16(b, i + 10), u32(b, i + 12), u32(b, i + 16), file.size() - tail + i};
    // A narrow field filled with ones cannot be used as a value, so the ZIP64 record must then
    // exist.
    const bool needed =
        end.entries == 0xFFFF || end.directorySize == kAsked32 || end.directoryOffset == kAsked32;
    if (Result<void> wide = readZip64End(file, end, needed); !wide) return wide.failure();
    return end;
  }
  return zipFault("no end record");
}

// The ZIP64 extra field's values, each present only where the entry's own says 0xFFFFFFFF.
Result<void> readZip64Extra(std::span<const std::uint8_t> extra, ZipMember& m, bool sizeAsked,
                            bool compressedAsked, bool offsetAsked) {
  // The extra field is a chain of blocks, each with a 2-byte id, a 2-byte length and that many
  // bytes. A block that claims more than is left ends the walk, and the check after the loop
  // decides whether that matters.
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::size_t length = u16(extra, at + 2);
    if (at + 4 + length > extra.size()) break;
    if (u16(extra, at) == 0x0001) {
      std::size_t field = at + 4;
      // A value not asked for succeeds and uses no bytes. One asked for needs eight bytes inside
      // this block, or the result is false.
      const auto take = [&](bool asked, std::uint64_t& into) {
        if (!asked || field + 8 > at + 4 + length) return !asked;
        into = u64(extra, field);
        field += 8;
        return true;
      };
      // The order is fixed by the format. If only the size and the offset are asked for, they are
      // the first and second eight bytes.
      if (take(sizeAsked, m.size) && take(compressedAsked, m.compressedSize) &&
          take(offsetAsked, m.headerOffset)) {
        return {};
      }
      return zipFault("the ZIP64 field of " + m.name + " is too short");
    }
    at += 4 + length;
  }
  if (sizeAsked || compressedAsked || offsetAsked) {
    return zipFault("the ZIP64 field of " + m.name + " is missing");
  }
  return {};
}

// The entry at `at`, advancing `at` past it.
Result<ZipMember> readEntry(std::span<const std::uint8_t> d, std::size_t& at) {
  // `at` is never past the end of `d` here, so the subtraction cannot wrap.
  if (d.size() - at < kEntryLength || u32(d, at) != kCentralEntry) {
    return zipFault("the central directory is damaged");
  }
  const std::span<const std::uint8_t> e = d.subspan(at);
  const std::size_t nameLength = u16(e, 28);
  const std::size_t extraLength = u16(e, 30);
  // The entry's comment is not kept but counts in the total, or the next entry would be looked for
  // inside it.
  const std::size_t total = kEntryLength + nameLength + extraLength + u16(e, 32);
  if (e.size() < total) return zipFault("the central directory is damaged");
  ZipMember m;
  m.madeBy = u16(e, 4);
  m.flags = u16(e, 8);
  m.method = u16(e, 10);
  m.dosTime = u16(e, 12);
  m.dosDate = u16(e, 14);
  m.crc = u32(e, 16);
  m.compressedSize = u32(e, 20);
  m.size = u32(e, 24);
  m.externalAttributes = u32(e, 38);
  m.headerOffset = u32(e, 42);
  // Set before the ZIP64 step, whose failures name the member.
  m.name.assign(e.begin() + kEntryLength, e.begin() + kEntryLength + nameLength);
  Result<void> wide =
      readZip64Extra(e.subspan(kEntryLength + nameLength, extraLength), m, m.size == kAsked32,
                     m.compressedSize == kAsked32, m.headerOffset == kAsked32);
  if (!wide) return wide.failure();
  at += total;
  return m;
}

}  // namespace

Result<std::vector<ZipMember>> readZipDirectory(ImageBytes& file) {
  Result<EndRecord> end = findEnd(file);
  if (!end) return end.failure();
  // Together these show that offset plus size does not pass the directory's end, so neither
  // subtraction below can wrap.
  if (end->directoryOffset > end->directoryEnd ||
      end->directorySize > end->directoryEnd - end->directoryOffset) {
    return zipFault("the central directory runs past its end record");
  }
  // Whatever precedes the archive moves every offset by the same amount.
  const std::uint64_t start = end->directoryEnd - end->directorySize;
  // With the directory ending at 6200, a size of 200 and a recorded offset of 5000, it starts at
  // 6000 and the shift is 1000. It is 0 where nothing precedes the archive.
  const std::uint64_t shift = start - end->directoryOffset;
  Result<std::vector<std::uint8_t>> directory =
      readRange(file, start, end->directorySize, "the central directory");
  if (!directory) return directory.failure();
  std::vector<ZipMember> members;
  for (std::size_t at = 0; at < directory->size();) {
    Result<ZipMember> member = readEntry(*directory, at);
    if (!member) return member.failure();
    // Checked before the shift is added, so the sum stays within the file and cannot overflow.
    if (member->headerOffset > file.size() - shift) {
      return zipFault("the local header of " + member->name + " is past the end of the file");
    }
    member->headerOffset += shift;
    members.push_back(std::move(*member));
  }
  // The walk is led by the directory's size, so the count is an independent check that no entry
  // was lost or added.
  if (members.size() != end->entries) {
    return zipFault("the end record counts " + std::to_string(end->entries) +
                    " members, the central directory holds " + std::to_string(members.size()));
  }
  return members;
}

Result<std::uint64_t> zipDataOffset(ImageBytes& file, const ZipMember& member) {
  Result<std::vector<std::uint8_t>> header =
      readRange(file, member.headerOffset, kLocalLength, "a local header");
  if (!header) return header.failure();
  if (u32(*header, 0) != kLocalHeader) {
    return zipFault("the local header of " + member.name + " is damaged");
  }
  // The name and extra lengths come from the local header, as its extra field may differ in length
  // from the one in the central directory.
  const std::uint64_t data =
      member.headerOffset + kLocalLength + u16(*header, 26) + u16(*header, 28);
  // The compressed size is the central directory's, with any ZIP64 value already in place.
  if (data > file.size() || member.compressedSize > file.size() - data) {
    return zipFault("the data of " + member.name + " runs past the end of the file");
  }
  return data;
}

std::string zipMethodName(const ZipMember& member) {
  switch (member.method) {
    case 0:
      return "stored";
    case 1:
      return "shrunk";
    case 2:
    case 3:
    case 4:
    case 5:
      // Methods 2 to 5 are factors 1 to 4.
      return "reduced (factor " + std::to_string(member.method - 1) + ")";
    case 6:
      // Two flag bits describe imploded data: 2 for the larger window, 4 for a third tree. Flags
      // of 6 give "imploded (8K, 3 trees)".
      return std::string("imploded (") + ((member.flags & 2) ? "8K" : "4K") + ", " +
             ((member.flags & 4) ? "3" : "2") + " trees)";
    case 8:
      return "deflated";
    case 9:
      return "Deflate64";
    case 12:
      return "bzip2";
    case 14:
      return "LZMA";
    case 93:
      return "Zstandard";
    case 95:
      return "xz";
    case 98:
      return "PPMd";
    default:
      return "method " + std::to_string(member.method);
  }
}

}  // namespace intro
