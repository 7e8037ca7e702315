/*
 * Holds the rules for DOS stamps, names and paths that listing and playing share, as functions
 * without state. Names are matched by sameDosName but shown through printableName, and an escaped
 * name is for messages only. The choice of a directory goes through articleDirectories, whose
 * sorted result decides between the root, a single holder and a refusal worded by severalChoices.
 */
#include "disk/disk_tree.h"

#include <algorithm>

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

// `value` in `width` decimal digits, zeros in front.
std::string digits(unsigned value, std::size_t width) {
  std::string out(width, '0');
  // Filled from the last digit back; a value too wide for `width` loses its leading digits.
  for (std::size_t i = width; i-- > 0; value /= 10) out[i] = static_cast<char>('0' + value % 10);
  return out;
}

}  // namespace

// The date packs years since 1980, month and day: 7269 is 14 << 9 | 3 << 5 | 5, so 1994-03-05.
// Seconds are stored halved, so 29 prints as 58. Fields are not range-checked: a stored month 0
// prints as 00.
std::string formatStamp(DosStamp stamp) {
  if (stamp.date == 0) return "-";
  const unsigned date = stamp.date;
  const unsigned time = stamp.time;
  std::string out = digits(1980U + (date >> 9), 4);
  out.append("-").append(digits((date >> 5) & 15U, 2)).append("-").append(digits(date & 31U, 2));
  out.append(" ").append(digits(time >> 11, 2)).append(":").append(digits((time >> 5) & 63U, 2));
  out.append(":").append(digits((time & 31U) * 2, 2));
  return out;
}

bool sameDosName(std::string_view a, std::string_view b) {
  // The sizes must be compared first, as std::equal reads as many characters from `b` as `a` has.
  // Only ASCII letters fold; other bytes must match exactly.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

std::string printableName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a name that literally contains "\x41" cannot pass for an
    // escaped byte.
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out.push_back(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 15]);
    }
  }
  return out;
}

// Brings a stored name to '/'-separated form: "A\.\B//C" becomes "A/B/C". Any ".." part refuses
// the name, even in "A/../B", which would stay inside. The empty result means either refused or
// nothing left, as for "./", so telling them apart takes the raw name.
std::string archiveMemberPath(std::string_view raw) {
  std::string name(raw);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty() || name.front() == '/') return {};
  if (name.size() >= 2 && name[1] == ':') return {};
  std::string out;
  std::size_t at = 0;
  while (at <= name.size()) {
    const std::size_t end = std::min(name.find('/', at), name.size());
    const std::string part = name.substr(at, end - at);
    if (part == "..") return {};
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    at = end + 1;
  }
  return out;
}

std::vector<std::string> articleDirectories(const std::vector<DiskEntry>& entries) {
  std::vector<std::string> holders;
  for (const DiskEntry& e : entries) {
    if (!e.isDirectory && sameDosName(e.name, kArticleName) &&
        std::find(holders.begin(), holders.end(), e.directory) == holders.end()) {
      holders.push_back(e.directory);
    }
  }
  // In name order, so that no message depends on the order of the directories.
  std::sort(holders.begin(), holders.end());
  return holders;
}

Result<std::string> chooseMagazineDirectory(const std::vector<DiskEntry>& entries,
                                            const std::optional<std::string>& wanted,
                                            std::string_view diskName) {
  if (wanted) {
    const std::string path = withoutSlashes(*wanted);
    // "" and "/" both ask for the root, which has no entry to be found among `entries`.
    if (path.empty()) return std::string();
    for (const DiskEntry& e : entries) {
      // Returns the disk's own spelling rather than the user's.
      if (e.isDirectory && sameDosName(e.path(), path)) return e.path();
    }
    return Failure::usage(std::string(diskName) + " holds no directory /" + printableName(path));
  }
  const std::vector<std::string> holders = articleDirectories(entries);
  // "" sorts before every other path, so an article in the root wins over copies in
  // subdirectories. With no article at all the root is returned, not a failure.
  if (holders.size() <= 1 || holders.front().empty()) {
    return holders.empty() ? std::string() : holders.front();
  }
  return Failure::usage(
      std::string(diskName) + " holds " +
      severalChoices("R2.ASC in " + std::to_string(holders.size()) + " directories", holders,
                     diskName));
}

// `paths` must not be empty, since its first element serves as the example.
std::string severalChoices(std::string_view counted, const std::vector<std::string>& paths,
                           std::string_view diskName) {
  std::string list;
  for (const std::string& p : paths) list += (list.empty() ? "/" : ", /") + printableName(p);
  return std::string(counted) + " (" + list + "); name one, as in -C " + std::string(diskName) +
         ":/" + printableName(paths.front());
}

}  // namespace intro
