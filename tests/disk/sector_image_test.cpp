#include "disk/sector_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "disk/fat_volume.h"
#include "sector_image_fixtures.h"
#include "support/skips.h"

namespace intro {
namespace {

using testing::SectorFormat;
using testing::TempDir;

const std::filesystem::path kArticle = std::filesystem::path(INTRO_SAMPLE_DISK) / "R2.ASC";

std::string formatName(SectorFormat f) {
  return f == SectorFormat::imd ? "imd" : f == SectorFormat::td0 ? "td0" : "td0-advanced";
}

// An image read and mounted as the intro plays it.
struct Played {
  std::unique_ptr<SectorImageBytes> bytes;
  std::unique_ptr<FatVolume> volume;
  const SectorImage& image() const { return bytes->image(); }
};

std::unique_ptr<Played> play(const std::vector<std::uint8_t>& file, std::string& failure) {
  Result<SectorImage> read = readSectorImage(file);
  if (!read) {
    failure = read.failure().what;
    return nullptr;
  }
  auto played = std::make_unique<Played>();
  played->bytes = std::make_unique<SectorImageBytes>(std::move(*read));
  Result<std::unique_ptr<FatVolume>> volume = FatVolume::mount(*played->bytes);
  if (!volume) {
    failure = volume.failure().what;
    return nullptr;
  }
  played->volume = std::move(*volume);
  return played;
}

// All of a root file, or how its open or read failed and the disk's words for it.
struct FileRead {
  std::vector<std::uint8_t> bytes;
  IoFailure failure;
  std::string fault;
};

FileRead readRootFile(FatVolume& volume, const std::string& name) {
  FileRead r;
  const std::unique_ptr<DiskFileSystem> files = volume.directory("");
  FileSystem::OpenResult opened = files->openForReading(name);
  r.failure = opened.failure;
  for (std::uint8_t chunk[4096]; opened.file;) {
    const InputFile::ReadResult got = opened.file->read(chunk);
    r.failure = got.failure;
    if (got.failure || got.bytes == 0) break;
    r.bytes.insert(r.bytes.end(), chunk, chunk + got.bytes);
  }
  r.fault = files->lastFault();
  return r;
}

class SectorImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [tool, package] :
         {std::pair{"mkfs.fat", "dosfstools"}, std::pair{"mcopy", "mtools"},
          std::pair{"dsktrans", "libdsk-utils"}}) {
      if (!testing::haveTool(tool)) {
        INTRO_SKIP_WITHOUT(package, std::string("no ") + tool);
      }
    }
  }

  // A floppy of `kilobytes` holding the sample article and a file of 60 KB whose bytes
  // tell where they are.
  std::filesystem::path raw(unsigned kilobytes, const std::string& format = "") {
    std::vector<std::uint8_t> big(60000);
    for (std::size_t i = 0; i < big.size(); ++i)
      big[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    testing::writeBytes(dir.path / "BIG.DAT", big);
    return testing::makeImage(
        dir, "disk.img",
        {kilobytes, format, {}, {{kArticle, "::/R2.ASC"}, {dir.path / "BIG.DAT", "::/BIG.DAT"}}});
  }

  TempDir dir;
};

TEST_F(SectorImageTest, EveryFormatOfEveryFloppyGivesTheRawImageBack) {
  struct Case {
    unsigned kilobytes;
    SectorFormat format;
    const char* kind;
    const char* mkfs = "";
  };
  // The single-sided 160K floppy of the first PCs, as dsktrans knows it.
  const char* kSingleSided = "-a -s 1 -r 64 -M 0xFE -g 1/8";
  const Case cases[] = {
      {160, SectorFormat::imd, "ImageDisk 160K", kSingleSided},
      {160, SectorFormat::td0Advanced, "TeleDisk advanced 160K", kSingleSided},
      {360, SectorFormat::imd, "ImageDisk 360K"},
      {720, SectorFormat::imd, "ImageDisk 720K"},
      {1200, SectorFormat::imd, "ImageDisk 1.2M"},
      {1440, SectorFormat::imd, "ImageDisk 1.44M"},
      {360, SectorFormat::td0, "TeleDisk 360K"},
      {1440, SectorFormat::td0, "TeleDisk 1.44M"},
      {720, SectorFormat::td0Advanced, "TeleDisk advanced 720K"},
      {1440, SectorFormat::td0Advanced, "TeleDisk advanced 1.44M"},
  };
  const std::vector<std::uint8_t> article = testing::readBytes(kArticle);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kilobytes) + "K " + formatName(c.format));
    const std::filesystem::path image = raw(c.kilobytes, c.mkfs);
    ASSERT_FALSE(image.empty());
    const std::vector<std::uint8_t> file = testing::convertImage(dir, image, c.format);
    ASSERT_FALSE(file.empty());
    std::string failure;
    const std::unique_ptr<Played> played = play(file, failure);
    ASSERT_TRUE(played) << failure;
    EXPECT_EQ(played->image().kind(), c.kind);
    EXPECT_TRUE(played->image().bytes == testing::readBytes(image));
    EXPECT_EQ(played->image().condition(), "");
    EXPECT_EQ(readRootFile(*played->volume, "R2.ASC").bytes, article);
  }
}

// No free tool writes the advanced form: the tests' encoder does, and both readers that
// know it must find the same disk in it.
TEST_F(SectorImageTest, TheAdvancedFixturesAreReadBackByBothTools) {
  INTRO_NEED_TOOLS("mame-tools", "floptool");
  for (const unsigned kilobytes : {360u, 1440u}) {
    SCOPED_TRACE(kilobytes);
    const std::filesystem::path image = raw(kilobytes);
    const std::vector<std::uint8_t> expected = testing::readBytes(image);
    const std::vector<std::uint8_t> packed =
        testing::convertImage(dir, image, SectorFormat::td0Advanced, "packed by the tests");
    ASSERT_GT(packed.size(), 12u);
    EXPECT_EQ(packed[0], 't');
    EXPECT_TRUE(testing::floptoolRaw(dir, packed, SectorFormat::td0) == expected);
    EXPECT_TRUE(testing::dsktransRaw(dir, packed, SectorFormat::td0) == expected);
  }
}

TEST_F(SectorImageTest, TheCommentIsTextWithNothingThatActsOnATerminal) {
  const std::string comment = "Issue 7, side A\nDumped by \x01\x1b[2J, 1994\n";
  for (const SectorFormat format :
       {SectorFormat::imd, SectorFormat::td0, SectorFormat::td0Advanced}) {
    SCOPED_TRACE(formatName(format));
    const std::vector<std::uint8_t> file = testing::convertImage(dir, raw(360), format, comment);
    Result<SectorImage> image = readSectorImage(file);
    ASSERT_TRUE(image) << image.failure().what;
    EXPECT_EQ(image->comment, comment);
    EXPECT_EQ(image->commentText(), "Issue 7, side A\nDumped by \\x01\\x1B[2J, 1994\n");
    // What made it and when: ImageDisk's first line, TeleDisk's comment date.
    if (format == SectorFormat::imd) {
      EXPECT_TRUE(image->made.starts_with("IMD ")) << image->made;
    } else {
      EXPECT_EQ(image->made.size(), 19u) << image->made;
    }
  }
}

// The article's first sector, where mkfs.fat's 360K floppy puts cluster 2: sector 12 of
// the image (sector 4 of its second track), after the boot sector, two FATs of two sectors and
// seven of the root.
constexpr unsigned kArticleCylinder = 0, kArticleHead = 1, kArticleSector = 4;
constexpr unsigned kRootCylinder = 0, kRootHead = 0, kRootSector = 6;

// Gives the track at `start` ImageDisk's optional maps, the sectors' IDs all naming
// `cylinder` and `head`.
void addMaps(std::vector<std::uint8_t>& f, std::size_t start, std::uint8_t cylinder,
             std::uint8_t head) {
  const std::size_t count = f[start + 3];
  f[start + 2] |= 0xC0;
  std::vector<std::uint8_t> maps(count, cylinder);
  maps.insert(maps.end(), count, head);
  f.insert(f.begin() + static_cast<std::ptrdiff_t>(start + 5 + count), maps.begin(), maps.end());
}

constexpr int kRenumber = -1;   // the sector's number in its track's map becomes 99
constexpr int kOtherHead = -2;  // its track's head map names head 0

struct Damage {
  const char* what;
  SectorFormat format;
  unsigned cylinder, head, sector;
  int change;  // an ImageDisk record type, a TeleDisk flag byte, kRenumber or kOtherHead
  int code;    // the critical error that a read of R2.ASC meets
  const char* words;
  const char* condition = "missing or marked bad: 1 of its 720 sectors";
};

void damage(std::vector<std::uint8_t>& file, const Damage& d) {
  const auto place = testing::findSector(file, d.format, d.cylinder, d.head, d.sector);
  ASSERT_TRUE(place);
  if (d.change == kRenumber) {
    file[place->number] = 99;
  } else if (d.change == kOtherHead) {
    addMaps(file, testing::trackStarts(file, d.format)[d.cylinder * 2 + d.head],
            static_cast<std::uint8_t>(d.cylinder), 0);
  } else if (d.format == SectorFormat::imd) {
    ASSERT_EQ(file[place->record], 1);
    // A record of type 0 holds no data.
    if (d.change == 0) {
      file.erase(file.begin() + static_cast<std::ptrdiff_t>(place->record + 1),
                 file.begin() + static_cast<std::ptrdiff_t>(place->record + 513));
    }
    file[place->record] = static_cast<std::uint8_t>(d.change);
  } else {
    file[place->record + 4] = static_cast<std::uint8_t>(d.change);
  }
}

TEST_F(SectorImageTest, ASectorMarkedBadIsAFaultWhenTheIntroReachesIt) {
  const Damage cases[] = {
      {"data error", SectorFormat::imd, kArticleCylinder, kArticleHead, kArticleSector, 5,
       critical::kDataError,
       "R2.ASC: the image marks sector 4 of cylinder 0, head 1 as read with a data "
       "error (a bad CRC)"},
      {"unavailable", SectorFormat::imd, kArticleCylinder, kArticleHead, kArticleSector, 0,
       critical::kReadFault,
       "R2.ASC: the image marks sector 4 of cylinder 0, head 1 as unreadable"},
      {"missing", SectorFormat::imd, kArticleCylinder, kArticleHead, kArticleSector, kRenumber,
       critical::kSectorNotFound, "R2.ASC: the image holds no sector 4 of cylinder 0, head 1",
       "missing or marked bad: 1 of its 720 sectors; outside the DOS layout: 1 more"},
      {"IDs of another head", SectorFormat::imd, kArticleCylinder, kArticleHead, kArticleSector,
       kOtherHead, critical::kSectorNotFound,
       "R2.ASC: the image holds no sector 4 of cylinder 0, head 1",
       "missing or marked bad: 9 of its 720 sectors; outside the DOS layout: 9 more"},
      {"CRC flag", SectorFormat::td0, kArticleCylinder, kArticleHead, kArticleSector, 0x02,
       critical::kDataError,
       "R2.ASC: the image marks sector 4 of cylinder 0, head 1 as read with a data"},
      {"root directory", SectorFormat::imd, kRootCylinder, kRootHead, kRootSector, 5,
       critical::kDataError, "the root directory: the image marks sector 6 of cylinder 0, head 0"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    std::vector<std::uint8_t> file = testing::convertImage(dir, raw(360), d.format);
    damage(file, d);
    std::string failure;
    const std::unique_ptr<Played> played = play(file, failure);
    ASSERT_TRUE(played) << failure;
    EXPECT_TRUE(played->image().condition().starts_with(d.condition))
        << played->image().condition();
    const FileRead r = readRootFile(*played->volume, "R2.ASC");
    EXPECT_EQ(r.failure.kind, IoFailure::Kind::critical);
    EXPECT_EQ(r.failure.code, d.code);
    EXPECT_TRUE(r.fault.starts_with(d.words)) << r.fault;
    // The other file lies on sound sectors (unless the whole track is gone), and a fault
    // the intro never reaches is none.
    if (d.change != kOtherHead && (d.cylinder != kRootCylinder || d.head != kRootHead)) {
      EXPECT_FALSE(readRootFile(*played->volume, "BIG.DAT").failure);
    }
  }
}

// A deleted-data mark does not keep DOS from reading a sector, nor do maps whose IDs name
// the sectors' own track.
TEST_F(SectorImageTest, MarksAndMapsThatChangeNoReadChangeNothing) {
  const std::vector<std::uint8_t> article = testing::readBytes(kArticle);
  for (const bool maps : {false, true}) {
    SCOPED_TRACE(maps ? "maps" : "deleted-data mark");
    std::vector<std::uint8_t> file = testing::convertImage(dir, raw(360), SectorFormat::imd);
    const auto place = testing::findSector(file, SectorFormat::imd, kArticleCylinder, kArticleHead,
                                           kArticleSector);
    ASSERT_TRUE(place);
    if (maps) {
      addMaps(file, testing::trackStarts(file, SectorFormat::imd)[1], 0, 1);
    } else {
      file[place->record] = 3;
    }
    std::string failure;
    const std::unique_ptr<Played> played = play(file, failure);
    ASSERT_TRUE(played) << failure;
    EXPECT_EQ(played->image().condition(), "");
    EXPECT_EQ(readRootFile(*played->volume, "R2.ASC").bytes, article);
  }
}

}  // namespace
}  // namespace intro
