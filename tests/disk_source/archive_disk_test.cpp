// The libarchive adapter on archives made by the real tools at test time (zip, 7z, jlha,
// genisoimage, tar; each case skipped with the reason where its tool is missing): every
// format's members reach the disk room's rules with their names, sizes, dates and kinds,
// and open with their bytes; what the library cannot give is told.
#include "disk_source/archive_disk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "disk_fixtures.h"
#include "support/skips.h"

namespace intro {
namespace {

namespace fs = std::filesystem;
using testing::haveTool;
using testing::ImageRecipe;
using testing::makeImage;
using testing::quoted;
using testing::readBytes;
using testing::readWhole;
using testing::run;
using testing::TempDir;
using testing::writeBytes;

constexpr std::string_view kArticle = "Het nummer van deze maand\r\n";

// A magazine's files in `dir`/files: KORMB7/R2.ASC and KORMB7/MAIN.TBC.
fs::path magazineFiles(const TempDir& dir) {
  const fs::path files = dir.path / "files";
  fs::create_directories(files / "KORMB7");
  // The unnamed stream is closed at the end of the statement, so the file is complete on disk
  // before a tool packs it.
  std::ofstream(files / "KORMB7" / "R2.ASC", std::ios::binary) << kArticle;
  std::ofstream(files / "KORMB7" / "MAIN.TBC", std::ios::binary) << std::string(5000, 'M');
  return files;
}

// The archive's contents, skipped where the build reads no archives.
Result<DiskContents> readOrSkip(const fs::path& archive, bool& skip) {
  Result<DiskContents> contents = readArchive(archive.string());
  // A build without the library is known only by the wording of its failure. Other failures leave
  // skip false and come back as they are, for the test to assert on.
  skip = !contents && contents.failure().what.find("built without libarchive") != std::string::npos;
  return contents;
}

struct Format {
  // This becomes the end of the test's name, where GoogleTest takes only letters, digits and
  // underscores.
  const char* name;
  const char* tool;
  const char* package;  // the Debian package of `tool` (tar is on every Debian system)
  const char* file;
  std::string command;  // run in the files' directory; ARCHIVE is the archive's path
  // The kind as the listing gives it, compared whole.
  const char* kind;
};

class ArchiveFormats : public ::testing::TestWithParam<Format> {};

TEST_P(ArchiveFormats, MembersReachTheRulesAndOpenWithTheirBytes) {
  const Format& format = GetParam();
  if (!haveTool(format.tool)) INTRO_SKIP_WITHOUT(format.package, std::string("no ") + format.tool);
  TempDir dir;
  const fs::path files = magazineFiles(dir);
  const fs::path archive = dir.path / format.file;
  std::string command = format.command;
  // Only the first ARCHIVE is replaced, so a command has to hold it exactly once; without it find
  // gives npos and replace throws. The path is quoted because the command goes through a shell.
  command.replace(command.find("ARCHIVE"), 7, quoted(archive));
  // The tool runs inside the files' directory, so the members are named from KORMB7 down and not
  // by the path of the temporary directory.
  ASSERT_TRUE(run("cd " + quoted(files) + " && " + command)) << command;
  bool skip = false;
  Result<DiskContents> contents = readOrSkip(archive, skip);
  if (skip) INTRO_SKIP_WITHOUT("libarchive-dev", contents.failure().what);
  // Without libarchive only the formats of a fixed signature are told apart.
  EXPECT_TRUE(looksLikeArchive(archive.string()));
  ASSERT_TRUE(contents) << contents.failure().what;
  EXPECT_EQ(contents->summary.kind, format.kind);
  std::string names;
  for (const DiskEntry& e : contents->summary.entries) {
    names += " " + e.path();
    // Names in an ISO 9660 file system can carry a version number, as in R2.ASC;1, so either
    // spelling is taken for the article.
    if (e.path() == "KORMB7/R2.ASC" || e.path() == "KORMB7/R2.ASC;1") {
      EXPECT_EQ(e.size, kArticle.size());
      EXPECT_NE(e.stamp.date, 0) << "dated";
    }
  }
  // Each path was added with a space before it, so " KORMB7 " matches only the directory as an
  // entry of its own, and not the start of KORMB7/R2.ASC. The LHA command names just the two
  // files, yet the directory has to be listed there too.
  EXPECT_NE(names.find(" KORMB7 "), std::string::npos) << names;
  Result<PlayedDisk> disk = playDisk(std::move(*contents), archive.string(), std::nullopt);
  ASSERT_TRUE(disk) << disk.failure().what;
  // With no directory named, the one that holds the article is chosen and shown after the
  // archive's path.
  EXPECT_EQ(disk->where, archive.string() + ":/KORMB7");
  EXPECT_EQ(readWhole(*disk->files, "r2.asc"), kArticle);
  EXPECT_EQ(readWhole(*disk->files, "MAIN.TBC"), std::string(5000, 'M'))
      << "opened again, read whole";
  EXPECT_EQ(readWhole(*disk->files, "R2.ASC"), kArticle) << "each open reads from the start";
}

// The ISO is made from "." because genisoimage puts the contents of a directory it is given at the
// root; given KORMB7 itself, it would leave no such directory on the disk.
INSTANTIATE_TEST_SUITE_P(
    RealTools, ArchiveFormats,
    ::testing::Values(
        Format{"zip", "zip", "zip", "issue.zip", "zip -qr ARCHIVE KORMB7", "ZIP"},
        Format{"sevenzip", "7z", "p7zip-full", "issue.7z", "7z a -bd -y ARCHIVE KORMB7", "7-Zip"},
        Format{"lha", "jlha", "jlha-utils", "issue.lzh",
               "jlha a ARCHIVE KORMB7/R2.ASC KORMB7/MAIN.TBC", "LHA"},
        Format{"tar", "tar", "tar", "issue.tar.gz", "tar czf ARCHIVE KORMB7", "tar (gzip)"},
        Format{"iso", "genisoimage", "genisoimage", "issue.iso", "genisoimage -quiet -o ARCHIVE .",
               "ISO 9660"}),
    [](const ::testing::TestParamInfo<Format>& format) { return std::string(format.param.name); });

TEST(ArchiveDisk, WhatTheLibraryCannotGiveIsToldAndNeverUsed) {
  INTRO_NEED_TOOLS("zip", "zip");
  TempDir dir;
  const fs::path files = magazineFiles(dir);
  // An encrypted member, and a link.
  const fs::path locked = dir.path / "locked.zip";
  ASSERT_TRUE(
      run("cd " + quoted(files) + " && zip -q -P secret " + quoted(locked) + " KORMB7/R2.ASC"));
  // The link goes into a tar because tar stores it as a link, where zip by default would pack the
  // file it points to.
  ASSERT_TRUE(run("cd " + quoted(files) + " && ln -s R2.ASC KORMB7/LINK.ASC"));
  const fs::path linked = dir.path / "linked.tar";
  ASSERT_TRUE(run("cd " + quoted(files) + " && tar cf " + quoted(linked) + " KORMB7"));

  bool skip = false;
  Result<DiskContents> encrypted = readOrSkip(locked, skip);
  if (skip) INTRO_SKIP_WITHOUT("libarchive-dev", encrypted.failure().what);
  // Encryption does not stop the archive from opening; the refusal comes when the member is read.
  ASSERT_TRUE(encrypted) << encrypted.failure().what;
  Result<PlayedDisk> disk = playDisk(std::move(*encrypted), "locked.zip", std::nullopt);
  ASSERT_TRUE(disk);
  EXPECT_EQ(readWhole(*disk->files, "R2.ASC"), "failed 5");
  EXPECT_EQ(faultLine(*disk),
            "R2.ASC in locked.zip:/KORMB7: it is encrypted, and the intro asks for no password; "
            "unpack the archive with its password and give -C the directory");

  // The skip above has already settled that this build reads archives, so readArchive is called
  // directly from here on.
  Result<DiskContents> withLink = readArchive(linked.string());
  ASSERT_TRUE(withLink) << withLink.failure().what;
  bool listed = false;
  for (const DiskEntry& e : withLink->summary.entries) {
    if (e.name != "LINK.ASC") continue;
    listed = true;
    EXPECT_EQ(e.problem, "it is a link to another member, which a DOS disk cannot hold");
  }
  // Without this the test would also pass if the link were dropped from the listing, as the loop
  // would then compare nothing.
  EXPECT_TRUE(listed);

  // A member whose compressed bytes are damaged fails as a data error with the reason;
  // where it is the archive's one file, which would be played as an image, the archive is
  // refused with it.
  std::ofstream(files / "KORMB7" / "LONG.TXT") << std::string(200000, 'x') + "end";
  // The second round leaves out R2.ASC, which makes LONG.TXT the only file.
  for (const bool withArticle : {true, false}) {
    const fs::path damaged = dir.path / (withArticle ? "damaged.zip" : "one.zip");
    ASSERT_TRUE(run("cd " + quoted(files) + " && zip -q " + quoted(damaged) + " KORMB7/LONG.TXT" +
                    (withArticle ? " KORMB7/R2.ASC" : "")));
    std::vector<std::uint8_t> bytes = readBytes(damaged);
    // LONG.TXT is packed first, so these bytes are its own. Its local header and name take 30 + 15
    // = 45 bytes and zip's extra fields follow, so damage from offset 80 leaves the name and sizes
    // readable and spoils the compressed data.
    for (std::size_t i = 80; i < 200 && i < bytes.size(); ++i) bytes[i] ^= 0x5A;
    writeBytes(damaged, bytes);
    Result<DiskContents> broken = readArchive(damaged.string());
    const std::string reason = "LONG.TXT: it cannot be decompressed (";
    // A lone file is decompressed while the archive is being opened, so the failure comes from
    // readArchive and there is no disk left to play.
    if (!withArticle) {
      ASSERT_FALSE(broken);
      EXPECT_EQ(broken.failure().what.rfind(reason, 0), 0u) << broken.failure().what;
      continue;
    }
    ASSERT_TRUE(broken) << broken.failure().what;
    Result<PlayedDisk> brokenDisk = playDisk(std::move(*broken), "damaged.zip", std::nullopt);
    ASSERT_TRUE(brokenDisk);
    EXPECT_EQ(readWhole(*brokenDisk->files, "LONG.TXT"), "failed 4") << "fails at the open, unused";
    // substr(10) drops "LONG.TXT: ", which is 10 characters, because the fault line puts the
    // disk's name between the member and the reason: "LONG.TXT in damaged.zip:/KORMB7: it cannot
    // be decompressed (".
    EXPECT_EQ(
        faultLine(*brokenDisk).rfind("LONG.TXT in damaged.zip:/KORMB7: " + reason.substr(10), 0),
        0u)
        << faultLine(*brokenDisk);
  }
}

TEST(ArchiveDisk, NamesThatClimbOutAndDamagedArchivesAreRefusedWhole) {
  INTRO_NEED_TOOLS("zip", "zip");
  TempDir dir;
  const fs::path files = magazineFiles(dir);
  const fs::path absolute = dir.path / "absolute.tar";
  const std::string article = (files / "KORMB7" / "R2.ASC").string();
  // The P keeps the leading slash that tar would otherwise strip, so the member is stored under
  // its absolute path.
  ASSERT_TRUE(run("tar cPf " + quoted(absolute) + " " + quoted(fs::path(article))));
  bool skip = false;
  Result<DiskContents> climbing = readOrSkip(absolute, skip);
  if (skip) INTRO_SKIP_WITHOUT("libarchive-dev", climbing.failure().what);
  // One such name refuses the whole archive; the member is not merely listed with a problem.
  ASSERT_FALSE(climbing);
  EXPECT_EQ(climbing.failure().what,
            "its member " + article + " names a place outside the archive");

  const fs::path cut = dir.path / "cut.zip";
  ASSERT_TRUE(run("cd " + quoted(files) + " && zip -qr " + quoted(cut) + " KORMB7"));
  std::vector<std::uint8_t> bytes = readBytes(cut);
  // Forty bytes keep the first local header, which is 30 bytes long, and its name. The file still
  // begins as a ZIP, but the members' data and the directory are gone.
  bytes.resize(40);
  writeBytes(cut, bytes);
  Result<DiskContents> damaged = readArchive(cut.string());
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.failure().what.rfind("the archive is damaged (", 0), 0u)
      << damaged.failure().what;
}

TEST(ArchiveDisk, AZipOfOneImageIsThatImage) {
  INTRO_NEED_TOOLS("zip", "zip");
  INTRO_NEED_TOOLS("dosfstools", "mkfs.fat");
  INTRO_NEED_TOOLS("mtools", "mcopy");
  TempDir dir;
  std::ofstream(dir.path / "R2.ASC") << kArticle;
  const fs::path image =
      makeImage(dir, "ISSUE.IMG", ImageRecipe{1440, "", {}, {{dir.path / "R2.ASC", "::/R2.ASC"}}});
  ASSERT_FALSE(image.empty());
  const fs::path imz = dir.path / "issue.imz";
  // zip is run beside the image so that the member is plain ISSUE.IMG, with no directory before
  // it.
  ASSERT_TRUE(run("cd " + quoted(dir.path) + " && zip -q " + quoted(imz) + " ISSUE.IMG"));
  bool skip = false;
  Result<DiskContents> contents = readOrSkip(imz, skip);
  if (skip) INTRO_SKIP_WITHOUT("libarchive-dev", contents.failure().what);
  ASSERT_TRUE(contents) << contents.failure().what;
  // The kind is that of the image inside, with the archive it came from added at the end.
  EXPECT_EQ(contents->summary.kind, "FAT12 1.44M, BPB as found, in ZIP");
  Result<PlayedDisk> disk = playDisk(std::move(*contents), imz.string(), std::nullopt);
  ASSERT_TRUE(disk);
  // The article lies in the image's root, so no ":/" and directory follow the path.
  EXPECT_EQ(disk->where, imz.string());
  EXPECT_EQ(readWhole(*disk->files, "R2.ASC"), kArticle);
}

}  // namespace
}  // namespace intro
