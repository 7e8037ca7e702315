#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "disk_source/archive_disk.h"

namespace intro {

// The signatures of the formats the libarchive build reads, so that a build without it
// refuses them by name instead of calling them no disk at all.
bool looksLikeArchive(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  std::array<char, 264> head{};
  const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
  char iso[5] = {};
  const bool isIso = ::pread(fd, iso, sizeof iso, 0x8001) == 5 && std::memcmp(iso, "CD001", 5) == 0;
  ::close(fd);
  if (n < 8) return isIso;
  const auto starts = [&](const char* magic, std::size_t at = 0) {
    return static_cast<std::size_t>(n) >= at + std::strlen(magic) &&
           std::memcmp(head.data() + at, magic, std::strlen(magic)) == 0;
  };
  return isIso || starts("PK\x03\x04") || starts("PK\x05\x06") || starts("7z\xBC\xAF\x27\x1C") ||
         starts("Rar!\x1A\x07") || (starts("-lh", 2) && head[6] == '-') || starts("ustar", 257) ||
         // Compressed whole (a .tar.gz, an .img.xz): what it holds is told only by libarchive.
         starts("\x1F\x8B") || starts("BZh") ||
         starts(
             "\xFD"
             "7zXZ");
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
