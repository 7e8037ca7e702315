/*
 * Tells an archive by its bytes, whatever the file's name: a read of the first 264 and another at
 * the ISO 9660 mark feed a chain of signature tests. A file that cannot be opened counts as no
 * archive.
 */
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "disk_source/archive_disk.h"

namespace intro {

bool startsLikeArchive(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  std::array<char, 264> head{};
  const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
  char iso[5] = {};
  // Sector 16 of 2048 bytes starts at 0x8000, and the mark follows one type byte.
  const bool isIso = ::pread(fd, iso, sizeof iso, 0x8001) == 5 && std::memcmp(iso, "CD001", 5) == 0;
  ::close(fd);
  if (n < 8) return isIso;
  const auto starts = [&](const char* magic, std::size_t at = 0) {
    // A tar's mark, for one, needs n to be at least 257 + 5 = 262.
    return static_cast<std::size_t>(n) >= at + std::strlen(magic) &&
           std::memcmp(head.data() + at, magic, std::strlen(magic)) == 0;
  };
  // A tar compressed with gzip, bzip2 or xz is told by its compression alone.
  const bool compressed = starts("\x1F\x8B") ||
                          (starts("BZh") && head[3] >= '1' && head[3] <= '9') ||
                          starts("\xFD\x37zXZ");
  return isIso || compressed || starts("PK\x03\x04") || starts("PK\x05\x06") ||
         starts("7z\xBC\xAF\x27\x1C") || starts("Rar!\x1A\x07") ||
         (starts("-lh", 2) && head[6] == '-') || starts("ustar", 257);
}

}  // namespace intro
