#pragma once
// A ZIP file around members the tests compressed themselves (the PKZIP 1 methods no tool
// writes), for unzip and 7z to check and for the reader to read.

#include <cstdint>
#include <string>
#include <vector>

#include "disk/crc32.h"

namespace intro::testing {

struct ZipEntry {
  std::string name;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::vector<std::uint8_t> data;        // what the member holds
  std::vector<std::uint8_t> compressed;  // what follows its local header
};

inline void putLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::vector<std::uint8_t> writeZip(const std::vector<ZipEntry>& entries) {
  std::vector<std::uint8_t> out, directory;
  for (const ZipEntry& e : entries) {
    const std::uint32_t crc = crc32Of(e.data);
    const auto common = [&](std::vector<std::uint8_t>& to) {
      putLe(to, e.method == 8 ? 20 : 10, 2);  // version needed
      putLe(to, e.flags, 2);
      putLe(to, e.method, 2);
      putLe(to, 0x6000, 2);  // 12:00:00
      putLe(to, 0x1A21, 2);  // 1993-01-01
      putLe(to, crc, 4);
      putLe(to, e.compressed.size(), 4);
      putLe(to, e.data.size(), 4);
      putLe(to, e.name.size(), 2);
      putLe(to, 0, 2);  // extra
    };
    const std::size_t offset = out.size();
    putLe(out, 0x04034b50, 4);
    common(out);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.compressed.begin(), e.compressed.end());
    putLe(directory, 0x02014b50, 4);
    putLe(directory, 10, 2);  // made by: MS-DOS, 1.0
    common(directory);
    putLe(directory, 0, 2);  // comment
    putLe(directory, 0, 2);  // disk
    putLe(directory, 0, 2);  // internal attributes
    putLe(directory, 0, 4);  // external attributes
    putLe(directory, offset, 4);
    directory.insert(directory.end(), e.name.begin(), e.name.end());
  }
  const std::size_t start = out.size();
  out.insert(out.end(), directory.begin(), directory.end());
  putLe(out, 0x06054b50, 4);
  putLe(out, 0, 4);  // disks
  putLe(out, entries.size(), 2);
  putLe(out, entries.size(), 2);
  putLe(out, directory.size(), 4);
  putLe(out, start, 4);
  putLe(out, 0, 2);  // comment
  return out;
}

}  // namespace intro::testing
