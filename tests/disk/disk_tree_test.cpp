/*
 * Tests, on values built in memory, the choice of the directory that holds R2.ASC, the text of a
 * DOS date and time, and the cleaning of an archive member's name. The two helpers make the
 * entries that the choice is given, each with its parent directory, where an empty string is the
 * root.
 */
#include "disk/disk_tree.h"

#include <gtest/gtest.h>

namespace intro {
namespace {

DiskEntry file(std::string directory, std::string name) {
  DiskEntry e;
  e.directory = std::move(directory);
  e.name = std::move(name);
  return e;
}
DiskEntry folder(std::string directory, std::string name) {
  DiskEntry e = file(std::move(directory), std::move(name));
  e.isDirectory = true;
  return e;
}

TEST(ChooseMagazineDirectory, FollowsTheArticle) {
  struct Row {
    const char* what;
    std::vector<DiskEntry> entries;
    std::optional<std::string> wanted;
    std::string chosen;  // or the start of the refusal
    bool refused;
  };
  const std::vector<DiskEntry> two = {folder("", "KORMB7"), folder("", "KORMB8"),
                                      file("KORMB7", "R2.ASC"), file("KORMB8", "r2.asc")};
  // A copy in the root wins over one in A, and names match in either case. Two candidates without
  // a wanted directory are refused, not guessed between.
  const std::vector<Row> rows = {
      {"root", {file("", "R2.ASC"), folder("", "A"), file("A", "R2.ASC")}, {}, "", false},
      {"one subdirectory",
       {folder("", "A"), folder("A", "B"), file("A/B", "r2.ASC")},
       {},
       "A/B",
       false},
      {"none: the root", {folder("", "A"), file("A", "X")}, {}, "", false},
      {"two",
       two,
       {},
       "issue.img holds R2.ASC in 2 directories (/KORMB7, /KORMB8); name one, as in -C "
       "issue.img:/KORMB7",
       true},
      {"named", two, "/kormb8", "KORMB8", false},
      {"named root", two, "/", "", false},
      {"named missing", two, "/KORMB9", "issue.img holds no directory /KORMB9", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Result<std::string> chosen =
        chooseMagazineDirectory(row.entries, row.wanted, "issue.img");
    ASSERT_EQ(!chosen, row.refused);
    EXPECT_EQ(chosen ? *chosen : chosen.failure().what, row.chosen);
  }
}

TEST(FormatStamp, ReadsTheDosWords) {
  // The year counts from 1980, so 13 gives 1993; seconds are stored halved, so 4 gives 08.
  EXPECT_EQ(formatStamp({static_cast<std::uint16_t>((13 << 9) | (4 << 5) | 17),
                         static_cast<std::uint16_t>((12 << 11) | (30 << 5) | 4)}),
            "1993-04-17 12:30:08");
  EXPECT_EQ(formatStamp({}), "-");
}

}  // namespace
}  // namespace intro

namespace intro {
namespace {

TEST(ArchiveMemberPath, KeepsNamesInsideTheArchive) {
  // An empty path is the refusal: for a name that climbs out, is absolute or has a drive letter,
  // even the relative C:R2.ASC.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"R2.ASC", "R2.ASC"},
      {"./KORMB7//R2.ASC", "KORMB7/R2.ASC"},
      {"KORMB7\\R2.ASC", "KORMB7/R2.ASC"},
      {"KORMB7/", "KORMB7"},
      {"../R2.ASC", ""},
      {"A/../../R2.ASC", ""},
      {"/etc/passwd", ""},
      {"C:\\R2.ASC", ""},
      {"C:R2.ASC", ""},
      {"", ""},
  };
  for (const auto& [raw, path] : rows) EXPECT_EQ(archiveMemberPath(raw), path) << raw;
}

}  // namespace
}  // namespace intro
