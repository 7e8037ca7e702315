#pragma once
// One member of a ZIP decoded to its bytes, its CRC-32 checked: stored, the PKZIP 1
// methods, deflate and Deflate64, all by our own code. Deflate may be handed to a
// platform's own (zlib natively is faster), as this room links no library.
//
// A member is refused before anything is read when it is encrypted, declares more than
// the caller's cap, or declares more compressed bytes than its size could need (three
// per byte and 64 KiB); memory then grows only with the bytes actually decoded. Every
// failure names the member: "NAME: reason".

#include <cstdint>
#include <span>
#include <vector>

#include "disk/image_bytes.h"
#include "disk/zip_directory.h"
#include "runtime/result.h"

namespace intro {

class ZipInflater {
 public:
  virtual ~ZipInflater() = default;
  // The raw deflate stream `compressed` (no zlib header) inflated to exactly `size`
  // bytes, or why not in a sentence.
  virtual Result<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> compressed,
                                                    std::uint64_t size) = 0;
};

// Whether `method` is one this program decodes (0 to 6, 8 and 9).
bool zipMethodReadable(std::uint16_t method);

// The bytes of `member` of the ZIP in `file`. `inflater` may be null: deflate is then
// our own.
Result<std::vector<std::uint8_t>> decodeZipMember(ImageBytes& file, const ZipMember& member,
                                                  std::uint64_t cap, ZipInflater* inflater);

// The same from the member's compressed bytes already in hand.
Result<std::vector<std::uint8_t>> decodeZipData(std::span<const std::uint8_t> compressed,
                                                const ZipMember& member, std::uint64_t cap,
                                                ZipInflater* inflater);

}  // namespace intro
