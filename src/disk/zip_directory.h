#pragma once
// The members of a ZIP file as its central directory lists them, read over the bytes of
// the file: the end record (searched for from the end, past a comment of up to 64 KiB),
// its ZIP64 form where a field of it says 0xFFFF or 0xFFFFFFFF, then one entry per
// member, each with its ZIP64 extra field where a size or offset says 0xFFFFFFFF. Sizes
// and CRCs come from the central directory, so members written with a data descriptor
// (sizes zero in the local header) read like any other. Bytes before the archive (a
// self-extracting program) are allowed for: offsets are taken from where the central
// directory is found.
//
// Nothing is allocated by what a field declares beyond the file's own size.

#include <cstdint>
#include <string>
#include <vector>

#include "disk/image_bytes.h"
#include "runtime/result.h"

namespace intro {

struct ZipMember {
  std::string name;  // as stored: CP437, or UTF-8 where utf8Name()
  std::uint16_t method = 0;
  std::uint16_t flags = 0;  // the general-purpose bits
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t headerOffset = 0;  // of its local header, in the file
  std::uint16_t madeBy = 0;        // the system (high byte) and version that wrote it
  std::uint32_t externalAttributes = 0;

  bool encrypted() const { return (flags & 0x0041) != 0; }  // traditional or strong
  bool utf8Name() const { return (flags & 0x0800) != 0; }
  bool isDirectory() const { return !name.empty() && name.back() == '/'; }
  // A symbolic link, as a Unix zip stores one: its bytes are the target's name.
  bool isLink() const {
    return (madeBy >> 8) == 3 && ((externalAttributes >> 16) & 0170000) == 0120000;
  }
};

// The members in the order of the central directory. A failure says why the bytes are
// no ZIP that can be read ("no end record", a directory that runs past the file, a
// member whose data would run past it, an archive spanning several disks, ...).
Result<std::vector<ZipMember>> readZipDirectory(ImageBytes& file);

// Where `member`'s compressed bytes start: after its local header, which is checked.
Result<std::uint64_t> zipDataOffset(ImageBytes& file, const ZipMember& member);

// The method as --list names it: "stored", "shrunk", "reduced (factor 3)", "imploded (8K,
// 3 trees)", "deflated", "Deflate64", or "method N" for one this program has no name for.
std::string zipMethodName(const ZipMember& member);

}  // namespace intro
