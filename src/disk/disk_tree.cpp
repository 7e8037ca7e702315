#include "disk/disk_tree.h"

#include <algorithm>
#include <cstdio>

namespace intro {
namespace {

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

std::string withoutSlashes(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

}  // namespace

std::string formatStamp(DosStamp stamp) {
  if (stamp.date == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980U + (stamp.date >> 9),
                (stamp.date >> 5) & 15U, stamp.date & 31U, stamp.time >> 11,
                (stamp.time >> 5) & 63U, (stamp.time & 31U) * 2);
  return text;
}

bool sameDosName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

std::string printableName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out.push_back(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

Result<std::string> chooseMagazineDirectory(const std::vector<DiskEntry>& entries,
                                            const std::optional<std::string>& wanted,
                                            std::string_view diskName) {
  if (wanted) {
    const std::string path = withoutSlashes(*wanted);
    if (path.empty()) return std::string();
    for (const DiskEntry& e : entries) {
      if (e.isDirectory && sameDosName(e.path(), path)) return e.path();
    }
    return Failure{std::string(diskName) + " holds no directory /" + printableName(path)};
  }
  std::vector<std::string> holders;
  for (const DiskEntry& e : entries) {
    if (!e.isDirectory && sameDosName(e.name, kArticleName)) {
      if (e.directory.empty()) return std::string();
      if (std::find(holders.begin(), holders.end(), e.directory) == holders.end()) {
        holders.push_back(e.directory);
      }
    }
  }
  if (holders.size() <= 1) return holders.empty() ? std::string() : holders.front();
  std::sort(holders.begin(), holders.end());
  std::string list;
  for (const std::string& h : holders) list += (list.empty() ? "/" : ", /") + printableName(h);
  return Failure{std::string(diskName) + " holds R2.ASC in " + std::to_string(holders.size()) +
                 " directories (" + list + "); name one, as in -C " + std::string(diskName) + ":/" +
                 printableName(holders.front())};
}

}  // namespace intro
