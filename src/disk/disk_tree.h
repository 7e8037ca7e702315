#pragma once
// What a disk holds, as the intro sees it whatever the disk is (an image, an archive):
// its files and directories under their DOS names, and the one directory the magazine
// is played from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/result.h"

namespace intro {

inline constexpr std::string_view kArticleName = "R2.ASC";

// A date and time as DOS keeps them in a directory entry: two 16-bit words.
struct DosStamp {
  std::uint16_t date = 0;  // bits 15-9 years since 1980, 8-5 month, 4-0 day
  std::uint16_t time = 0;  // bits 15-11 hours, 10-5 minutes, 4-0 two-second units
};

// "1993-04-17 12:30:08"; an entry of no date at all (0) is "-".
std::string formatStamp(DosStamp stamp);

struct DiskEntry {
  std::string directory;  // "" for the root, else "KORMB7" or "A/B", '/' between parts
  std::string name;       // "R2.ASC" as stored, any case
  bool isDirectory = false;
  std::uint64_t size = 0;
  DosStamp stamp;
  std::string method;   // how an archive compressed it ("imploded (8K, 3 trees)"), or ""
  std::string problem;  // why it cannot be read, "" when it can

  std::string path() const { return directory.empty() ? name : directory + "/" + name; }
};

// Whether two names are the same to DOS: equal but for the case of ASCII letters.
bool sameDosName(std::string_view a, std::string_view b);

// The name made fit to show: every byte outside printable ASCII as "\xNN".
std::string printableName(std::string_view name);

// An archive member's name as a path of the disk, '/' between its parts ("./" and empty
// parts dropped, '\\' read as '/'); "" when it climbs out of the archive (a ".." part, an
// absolute name, a drive letter) or names nothing.
std::string archiveMemberPath(std::string_view raw);

// The directories that hold R2.ASC, in name order, "" for the root.
std::vector<std::string> articleDirectories(const std::vector<DiskEntry>& entries);

// "R2.ASC in 2 directories (/A, /B); name one, as in -C issue.img:/A": the words for
// several places of which the user must name one.
std::string severalChoices(std::string_view counted, const std::vector<std::string>& paths,
                           std::string_view diskName);

// The directory the magazine is played from: `wanted` when given ("/KORMB7", "KORMB7",
// "/" for the root; any case), which must be a directory of `entries`; else the root
// when it holds R2.ASC, else the one directory that does; else the root, where the intro
// will not find it. Several candidates are refused with a usage error that lists them
// and shows how to name one after `diskName`; a `wanted` the disk lacks is one too.
Result<std::string> chooseMagazineDirectory(const std::vector<DiskEntry>& entries,
                                            const std::optional<std::string>& wanted,
                                            std::string_view diskName);

}  // namespace intro
