// What -C names, opened as the run plays it: the current directory, a directory that is
// entered, an image read where it lies, a directory of it chosen by "PATH:/DIR", and the
// refusals of what is no disk, each with its kind (a usage error or the run's).
#include "disk_source/disk_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "disk_fixtures.h"
#include "host/directory.h"
#include "support/skips.h"

namespace intro {
namespace {

namespace fs = std::filesystem;
using testing::haveTool;
using testing::ImageRecipe;
using testing::makeImage;
using testing::readWhole;
using testing::TempDir;

// Gives the test's current directory back, whatever the test entered.
struct StayHere {
  // The directory is noted before the test moves. A failed ASSERT returns from the test at once,
  // and the destructor runs then as well, so the next test does not start in a directory that has
  // been removed.
  StayHere() : where(fs::current_path()) {}
  ~StayHere() { fs::current_path(where); }
  fs::path where;
};

// Gives the first line that begins with start, without its newline, or "" where there is none. The
// newline put in front lets the first line match like the others: for "disk:      .\n" the match
// is at 0 and the next newline at 13, so 12 characters are taken from 1. A last line without a
// newline is taken to its end.
std::string line(const std::string& listing, const std::string& start) {
  const std::string text = "\n" + listing;
  const std::size_t at = text.find("\n" + start);
  if (at == std::string::npos) return "";
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(OpenedDisk, ADirectoryIsEnteredAndItsFilesAreTheCurrentDirectorys) {
  StayHere stay;
  TempDir dir;
  fs::create_directory(dir.path / "KORMB7");
  std::ofstream(dir.path / "KORMB7" / "r2.asc") << "Hello";
  Result<std::unique_ptr<OpenedDisk>> disk = OpenedDisk::open((dir.path / "KORMB7").string());
  ASSERT_TRUE(disk) << disk.failure().what;
  OpenedDisk& opened = **disk;
  // Both sides are resolved paths, since the temporary directory may be reached through a symbolic
  // link. where() gives the resolved path too, while the listing below shows the path as it was
  // given.
  EXPECT_EQ(fs::current_path(), fs::canonical(dir.path / "KORMB7"));
  EXPECT_EQ(opened.from(), FilesFrom::currentDirectory);
  EXPECT_EQ(opened.where(), fs::canonical(dir.path / "KORMB7").string());
  EXPECT_EQ(readWhole(opened, "R2.ASC"), "Hello") << "ignoring case";
  EXPECT_EQ(opened.fault(), "");
  const std::string listing = opened.listing();
  EXPECT_EQ(line(listing, "disk:"), "disk:      " + (dir.path / "KORMB7").string());
  EXPECT_EQ(line(listing, "kind:"), "kind:      directory");
  EXPECT_NE(listing.find("  /r2.asc\n"), std::string::npos) << listing;
  EXPECT_EQ(line(listing, "magazine:"), "magazine:  /");
  fs::create_directory(dir.path / "EMPTY");
  Result<std::unique_ptr<OpenedDisk>> empty = OpenedDisk::open((dir.path / "EMPTY").string());
  ASSERT_TRUE(empty);
  EXPECT_EQ(line((*empty)->listing(), "magazine:"), "magazine:  none: no R2.ASC here");
  // Opening EMPTY made it the current directory, so the test goes back to the magazine before it
  // opens the current directory by giving no name.
  ASSERT_EQ(::chdir((dir.path / "KORMB7").c_str()), 0);

  Result<std::unique_ptr<OpenedDisk>> here = OpenedDisk::open(std::nullopt);
  ASSERT_TRUE(here);
  EXPECT_EQ(line((*here)->listing(), "disk:"), "disk:      .");
  EXPECT_EQ(readWhole(**here, "R2.ASC"), "Hello");
}

TEST(OpenedDisk, AnImageIsReadWhereItLiesFromTheDirectoryThatHoldsTheArticle) {
  INTRO_NEED_TOOLS("dosfstools", "mkfs.fat");
  INTRO_NEED_TOOLS("mtools", "mcopy");
  StayHere stay;
  TempDir dir;
  std::ofstream(dir.path / "R2.ASC") << "Hello\r\n";
  // Two directories are made but only KORMB7 gets the article, so the choice can be made without a
  // name.
  const fs::path image = makeImage(dir, "issue.img",
                                   ImageRecipe{1440,
                                               "-n ISSUE7",
                                               {"::/KORMB7", "::/OTHER"},
                                               {{dir.path / "R2.ASC", "::/KORMB7/R2.ASC"}}});
  ASSERT_FALSE(image.empty());
  Result<std::unique_ptr<OpenedDisk>> disk = OpenedDisk::open(image.string());
  ASSERT_TRUE(disk) << disk.failure().what;
  OpenedDisk& opened = **disk;
  EXPECT_EQ(fs::current_path(), stay.where) << "the run stays where the user stands";
  EXPECT_EQ(opened.from(), FilesFrom::diskFile);
  EXPECT_EQ(opened.where(), image.string() + ":/KORMB7");
  EXPECT_EQ(readWhole(opened, "r2.asc"), "Hello\r\n");
  const std::string listing = opened.listing();
  EXPECT_EQ(line(listing, "kind:"), "kind:      FAT12 1.44M, BPB as found");
  EXPECT_EQ(line(listing, "label:"), "label:     ISSUE7");
  EXPECT_EQ(line(listing, "magazine:"), "magazine:  /KORMB7");
  const std::string sha = line(listing, "sha256:");
  // The label column is 11 characters wide and a SHA-256 is 64 hexadecimal digits, which makes 75;
  // otherwise the line has to mention nettle.
  EXPECT_TRUE(sha.size() == 11 + 64 || sha.find("nettle") != std::string::npos) << sha;

  // Another directory by name, and the root.
  Result<std::unique_ptr<OpenedDisk>> other = OpenedDisk::open(image.string() + ":/other");
  ASSERT_TRUE(other) << other.failure().what;
  // The directory was asked for in small letters and is shown as the disk spells it.
  EXPECT_EQ((*other)->where(), image.string() + ":/OTHER");
  // A directory that is named outright is taken even without an article, and the lack shows only
  // when the file is read.
  EXPECT_EQ(readWhole(**other, "R2.ASC"), "failed 2");
  Result<std::unique_ptr<OpenedDisk>> root = OpenedDisk::open(image.string() + ":/");
  ASSERT_TRUE(root);
  // The root is shown as the image's path alone, without the ":/" that was given.
  EXPECT_EQ((*root)->where(), image.string());
}

TEST(OpenedDisk, WhatIsNoDiskIsRefusedWithItsKind) {
  TempDir dir;
  std::ofstream(dir.path / "notes.txt") << "no disk at all";
  // A plain open of a FIFO for reading waits for a writer, so this case would hang if the file
  // were opened before its type was looked at.
  ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0);
  const std::string missing = (dir.path / "missing").string();
  const struct {
    std::string given;
    std::string refusal;
  } cases[] = {
      // A mistyped name, of a directory or an image alike.
      {missing, "cannot play " + missing + ": it does not exist"},
      {(dir.path / "fifo").string(), "cannot play " + (dir.path / "fifo").string() +
                                         ": it is no directory, disk image or archive"},
      {(dir.path / "notes.txt").string(),
       "cannot play " + (dir.path / "notes.txt").string() +
           ": it is no directory, archive or disk image the intro reads ("},
  };
  for (const auto& c : cases) {
    Result<std::unique_ptr<OpenedDisk>> disk = OpenedDisk::open(c.given);
    ASSERT_FALSE(disk) << c.given;
    // Only the start is compared, as the last refusal ends at an open bracket and the reason after
    // it is left free.
    EXPECT_EQ(disk.failure().what.substr(0, c.refusal.size()), c.refusal);
    EXPECT_EQ(disk.failure().kind, Failure::Kind::run) << c.given;
  }
}

// The image itself reads well here and only the choice of a directory fails, which is Kind::usage,
// unlike the Kind::run of a path that is no disk.
TEST(OpenedDisk, ADirectoryOfTheDiskThatCannotBeChosenIsAUsageError) {
  INTRO_NEED_TOOLS("dosfstools", "mkfs.fat");
  INTRO_NEED_TOOLS("mtools", "mcopy");
  TempDir dir;
  std::ofstream(dir.path / "R2.ASC") << "Hello\r\n";
  // Both directories hold the article, so neither can be preferred and the refusal has to list the
  // two.
  const fs::path image = makeImage(
      dir, "two.img",
      ImageRecipe{720,
                  "",
                  {"::/A", "::/B"},
                  {{dir.path / "R2.ASC", "::/A/R2.ASC"}, {dir.path / "R2.ASC", "::/B/R2.ASC"}}});
  ASSERT_FALSE(image.empty());
  const std::string name = image.string();
  const std::pair<std::string, std::string> cases[] = {
      {name, name + " holds R2.ASC in 2 directories (/A, /B); name one, as in -C " + name + ":/A"},
      {name + ":/C", name + " holds no directory /C"},
  };
  for (const auto& [given, refusal] : cases) {
    Result<std::unique_ptr<OpenedDisk>> disk = OpenedDisk::open(given);
    ASSERT_FALSE(disk) << given;
    EXPECT_EQ(disk.failure().what, refusal);
    EXPECT_EQ(disk.failure().kind, Failure::Kind::usage);
  }
}

TEST(OpenedDisk, MachineTimesAreDatedAsDosDatesAFile) {
  const char* before = std::getenv("TZ");
  // The value is copied because setenv may change or free the text that getenv pointed to. Later
  // on, before is only tested for null.
  const std::string saved = before ? before : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // A DOS stamp counts seconds in twos, so 9 is halved to 4 and shown as 08. Its year is 7 bits
  // from 1980, which reaches 2107; 4354819200 is the first second of 2108 and 315532799 the last
  // of 1979, so neither has a stamp.
  const struct {
    std::int64_t seconds;
    std::string shown;
  } cases[] = {
      {735049808, "1993-04-17 12:30:08"},
      {735049809, "1993-04-17 12:30:08"},  // two-second units
      {315532800, "1980-01-01 00:00:00"},
      {315532799, "-"},   // before 1980
      {4354819200, "-"},  // after 2107
  };
  for (const auto& c : cases) EXPECT_EQ(formatStamp(dosStampOf(c.seconds)), c.shown) << c.seconds;
  // An unset TZ means the system's own zone and an empty one means UTC, so a variable that was not
  // there is removed and not set to "". The checks above use EXPECT, which carries on after a
  // failure, so this point is still reached.
  if (before) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace intro
