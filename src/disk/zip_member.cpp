/*
 * Turns one ZIP member's compressed bytes into its contents, handing them back only when their
 * length and CRC-32 match the directory entry. decodeZipMember bounds the declared sizes, finds
 * and reads the data, then passes it to decodeZipData, which callers already holding the bytes
 * enter directly. There decodeMethod picks the decoder, whose nameless failure gets the member's
 * name on the way out.
 */
#include "disk/zip_member.h"

#include <string>

#include "disk/crc32.h"
#include "disk/zip_methods.h"

namespace intro {
namespace {

// openMember in zip_disk.cpp strips exactly this "NAME: " prefix, so the two must change together.
Failure memberFault(const ZipMember& member, const std::string& why) {
  return Failure{member.name + ": " + why};
}

// Filled from the last digit backwards, so leading zeros stay: 0x1a2b gives "00001a2b".
std::string hex(std::uint32_t value) {
  static const char* digits = "0123456789abcdef";
  std::string s(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) s[static_cast<std::size_t>(i)] = digits[value & 15];
  return s;
}

Result<std::vector<std::uint8_t>> decodeMethod(std::span<const std::uint8_t> compressed,
                                               const ZipMember& member, ZipInflater* inflater) {
  switch (member.method) {
    case 0:
      if (compressed.size() != member.size) {
        return Failure{"stored data: its length is not its size"};
      }
      return std::vector<std::uint8_t>(compressed.begin(), compressed.end());
    case 1:
      return unshrink(compressed, member.size);
    case 2:
    case 3:
    case 4:
    case 5:
      return unreduce(compressed, member.size, member.method - 1);
    case 6:
      // Flags of 6 choose the 8K window and three trees, flags of 2 the 8K window and two.
      return explode(compressed, member.size,
                     (member.flags & 2) ? ImplodeWindow::k8K : ImplodeWindow::k4K,
                     (member.flags & 4) ? ImplodeTrees::three : ImplodeTrees::two);
    case 8:
      if (inflater != nullptr) return inflater->inflate(compressed, member.size);
      return inflateStream(compressed, member.size, DeflateKind::deflate);
    case 9:
      return inflateStream(compressed, member.size, DeflateKind::deflate64);
    default:
      return Failure{"stored with a method this program cannot read (" + zipMethodName(member) +
                     ")"};
  }
}

}  // namespace

// Must agree with the cases of decodeMethod: zip_disk.cpp lists a member as readable by this
// answer, long before it is decoded.
bool zipMethodReadable(std::uint16_t method) {
  return method <= 6 || method == 8 || method == 9;
}

Result<std::vector<std::uint8_t>> decodeZipData(std::span<const std::uint8_t> compressed,
                                                const ZipMember& member, std::uint64_t cap,
                                                ZipInflater* inflater) {
  if (member.encrypted()) return memberFault(member, "encrypted");
  if (member.size > cap) {
    return memberFault(member, "declares " + std::to_string(member.size) +
                                   " bytes, more than the " + std::to_string(cap) +
                                   " a member may hold");
  }
  Result<std::vector<std::uint8_t>> bytes = decodeMethod(compressed, member, inflater);
  if (!bytes) return memberFault(member, bytes.failure().what);
  // Holds for a platform's inflater as well as our own decoders.
  if (bytes->size() != member.size) {
    return memberFault(member, "decodes to " + std::to_string(bytes->size()) +
                                   " bytes where it declares " + std::to_string(member.size));
  }
  const std::uint32_t crc = crc32Of(*bytes);
  if (crc != member.crc) {
    return memberFault(member, "damaged: its CRC-32 is " + hex(crc) + ", not " + hex(member.crc));
  }
  return bytes;
}

Result<std::vector<std::uint8_t>> decodeZipMember(ImageBytes& file, const ZipMember& member,
                                                  std::uint64_t cap, ZipInflater* inflater) {
  if (member.encrypted()) return memberFault(member, "encrypted");
  // The empty span is never decoded: decodeZipData meets the same cap test first and words the
  // refusal.
  if (member.size > cap) return decodeZipData({}, member, cap, inflater);
  // No method of ours needs more than about 2.2 bytes in per byte out (Implode's longest
  // literal), so more is a forged header, refused before its bytes are held.
  if (member.compressedSize > member.size * 3 + 65536) {
    return memberFault(member, "declares " + std::to_string(member.compressedSize) +
                                   " compressed bytes for " + std::to_string(member.size));
  }
  Result<std::uint64_t> at = zipDataOffset(file, member);
  if (!at) return at.failure();
  std::vector<std::uint8_t> compressed(static_cast<std::size_t>(member.compressedSize));
  // readAt's result is true when the read failed.
  if (file.readAt(*at, compressed)) return memberFault(member, "the archive cannot be read");
  return decodeZipData(compressed, member, cap, inflater);
}

}  // namespace intro
