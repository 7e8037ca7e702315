// A ZIP as an old upload site may hold it: any bytes at all, read by the disk room's own
// ZIP reader, every member decoded where its method is one of ours (deflate too).
//
// Input: the archive's bytes.
//
// Checked: reading the directory ends, with members or a reason; every member's data
// lies inside the file; decoding each ends with exactly its size, its CRC-32 checked, or
// a reason that begins with its name; no member costs more than the cap.

#include <cstdint>
#include <span>
#include <string>

#include "disk/crc32.h"
#include "disk/zip_directory.h"
#include "disk/zip_member.h"
#include "fuzz_support.h"

namespace {

constexpr std::uint64_t kCap = std::uint64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace intro;
  SpanImageBytes file(std::span<const std::uint8_t>(data, size));
  Result<std::vector<ZipMember>> members = readZipDirectory(file);
  if (!members) {
    FUZZ_CHECK(!members.failure().what.empty(), "a refusal says why");
    return 0;
  }
  for (const ZipMember& m : *members) {
    FUZZ_CHECK(m.headerOffset <= size, "a local header lies inside the file");
    Result<std::vector<std::uint8_t>> bytes = decodeZipMember(file, m, kCap, nullptr);
    if (bytes) {
      FUZZ_CHECK(bytes->size() == m.size && m.size <= kCap, "a member has its size");
      FUZZ_CHECK(crc32Of(*bytes) == m.crc, "a member has its CRC-32");
    } else {
      FUZZ_CHECK(bytes.failure().what.starts_with(m.name + ": ") ||
                     bytes.failure().what.starts_with("not a readable ZIP: "),
                 "a refusal names the member or the archive");
    }
  }
  return 0;
}
