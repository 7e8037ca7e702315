#include "disk_source/archive_disk.h"

namespace intro {

// An archive is refused by name instead of being called no disk at all.
bool looksLikeArchive(const std::string& path) {
  return startsLikeArchive(path);
}

Result<std::optional<Decompressed>> decompressedFile(const std::string&, std::uint64_t) {
  return std::optional<Decompressed>();
}

Result<DiskContents> readArchiveInMemory(std::span<const std::uint8_t>) {
  return readArchive({});
}

Result<DiskContents> readArchive(const std::string&) {
  return Failure{
      "this intro was built without libarchive (Debian: libarchive-dev), which reads "
      "archives; unpack it and give -C the directory"};
}

}  // namespace intro
