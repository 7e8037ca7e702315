/*
 * Makes disk images with mkfs.fat and mtools, damages some of them byte by byte in memory, and
 * mounts them as FAT volumes to check geometry, contents and the words of each failure. The
 * fixture's mount keeps the bytes, the image over them and the volume together, and readAll then
 * reads one file through the volume's directory. The patching helpers use the fixed layout of a
 * 1.44M floppy, except in the FAT16 test, which reads its layout from the boot sector.
 */
#include "disk/fat_volume.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_fixtures.h"
#include "support/skips.h"

namespace intro {
namespace {

using testing::ImageRecipe;
using testing::makeImage;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

const std::filesystem::path kArticle = std::filesystem::path(INTRO_SAMPLE_DISK) / "R2.ASC";

class FatVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test of the fixture, including the one that refuses non-volumes and makes
    // no image.
    for (const auto& [tool, package] :
         {std::pair{"mkfs.fat", "dosfstools"}, {"mcopy", "mtools"}, {"mmd", "mtools"}}) {
      if (!testing::haveTool(tool)) INTRO_SKIP_WITHOUT(package, std::string("no ") + tool);
    }
  }

  // A file of `size` bytes whose every byte tells where it is.
  std::filesystem::path bigFile(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // Since 7 is odd, 256 bytes in a row hold every value once, and i / 256 shifts each such block
    // by one. Cluster 0 thus starts with 0 and cluster 1 (byte 512) with 2, so a cluster read from
    // the wrong place shows up.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    const auto path = dir.path / "BIG.DAT";
    writeBytes(path, bytes);
    return path;
  }

  // The order of the members matters: they are destroyed last to first, so the volume goes before
  // the image and the image before the bytes. Moving a Mounted leaves the vector's buffer and the
  // image object at their addresses, so what was built over them stays valid.
  struct Mounted {
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<SpanImageBytes> image;
    std::unique_ptr<FatVolume> volume;
    std::string failure;
  };
  // Takes its own copy, so a caller can go on patching its bytes. A refused mount leaves volume
  // null and the reason in failure.
  static Mounted mount(std::vector<std::uint8_t> bytes) {
    Mounted m;
    // Must come before the image is made, which is built over m.bytes and not over the parameter.
    m.bytes = std::move(bytes);
    m.image = std::make_unique<SpanImageBytes>(m.bytes);
    Result<std::unique_ptr<FatVolume>> v = FatVolume::mount(*m.image);
    if (v) {
      m.volume = std::move(*v);
    } else {
      m.failure = v.failure().what;
    }
    return m;
  }

  // All of a file, or its failure and the disk's word for it.
  struct Read {
    std::vector<std::uint8_t> bytes;
    IoFailure failure;
    std::string fault;
  };
  // A failed open returns at once with no bytes and an empty fault; a failed read keeps the bytes
  // that came before it.
  static Read readAll(FatVolume& volume, const std::string& directory, const std::string& name) {
    Read r;
    const std::unique_ptr<DiskFileSystem> files = volume.directory(directory);
    FileSystem::OpenResult opened = files->openForReading(name);
    if (!opened.file) {
      r.failure = opened.failure;
      return r;
    }
    // 1000 is no multiple of the 512-byte cluster, so reads begin and end inside clusters and
    // cross their borders.
    std::uint8_t chunk[1000];
    for (;;) {
      const InputFile::ReadResult got = opened.file->read(chunk);
      // Bytes of a failing call are not added, so the sound ones must come from calls that
      // succeed: 1536 of them as 1000 and 536, say, with the failure on the next call.
      if (got.failure) {
        r.failure = got.failure;
        break;
      }
      if (got.bytes == 0) break;
      r.bytes.insert(r.bytes.end(), chunk, chunk + got.bytes);
    }
    r.fault = files->lastFault();
    return r;
  }

  // Compares the whole path, directory included, and gives null where nothing matches.
  const DiskEntry* find(const FatVolume& v, const std::string& path) {
    for (const DiskEntry& e : v.entries())
      if (sameDosName(e.path(), path)) return &e;
    return nullptr;
  }

  TempDir dir;
};

// Every floppy size DOS formatted, made with its own parameters, and a FAT16 volume.
TEST_F(FatVolumeTest, ReadsTheArticleFromEveryFormat) {
  struct Row {
    unsigned kilobytes;
    std::string format;
    std::string kind;
  };
  // The options give sectors per cluster (-s), root entries (-r), media byte (-M) and
  // heads/sectors (-g). With 80 tracks, 2/21 makes 2 * 21 * 80 * 512 bytes, the 1680K of its row.
  // An empty format leaves the parameters to mkfs.fat.
  const std::vector<Row> rows = {
      {160, "-a -s 1 -r 64 -M 0xFE -g 1/8", "FAT12 160K"},
      {180, "-a -s 1 -r 64 -M 0xFC -g 1/9", "FAT12 180K"},
      {320, "-a -s 2 -r 112 -M 0xFF -g 2/8", "FAT12 320K"},
      {360, "", "FAT12 360K"},
      {720, "", "FAT12 720K"},
      {1200, "", "FAT12 1.2M"},
      {1440, "-n KORMB7", "FAT12 1.44M"},
      {1680, "-a -s 4 -r 16 -M 0xF0 -g 2/21", "FAT12 DMF 1.68M"},
      {2880, "-a -s 2 -r 240 -g 2/36", "FAT12 2.88M"},
      {32768, "-F 16", "FAT16"},
  };
  const std::vector<std::uint8_t> article = readBytes(kArticle);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    const auto path =
        makeImage(dir, "disk.img", {row.kilobytes, row.format, {}, {{kArticle, "::/R2.ASC"}}});
    ASSERT_FALSE(path.empty());
    Mounted m = mount(readBytes(path));
    ASSERT_TRUE(m.volume) << m.failure;
    EXPECT_EQ(m.volume->geometry().kindName(), row.kind);
    // The geometry must come from the parameter block here, not from the fallback by size.
    EXPECT_FALSE(m.volume->geometry().fromSize);
    // Asked for in lower case, though the image holds R2.ASC.
    const Read r = readAll(*m.volume, "", "r2.asc");
    EXPECT_FALSE(r.failure);
    EXPECT_EQ(r.bytes, article);
    if (row.kilobytes == 1440) {
      EXPECT_EQ(m.volume->label(), "KORMB7");
    }
  }
}

// The earliest disks have no parameter block, and some carry garbage in it: the size
// and the FAT's media byte tell the geometry instead.
TEST_F(FatVolumeTest, TakesTheGeometryFromTheSizeWhereTheBpbIsMissingOrWrong) {
  struct Row {
    const char* what;
    unsigned kilobytes;
    std::size_t offset;  // the BPB bytes overwritten
    std::vector<std::uint8_t> with;
    bool fromSize;
  };
  // Offset 11 is where the BPB starts, and both long overwrites also cover its media byte at 21,
  // so only the FAT's copy is left. At 19 stands the 16-bit sector count: 0x80, 0x16 is 0x1680, or
  // 5760 sectors, where the file has 2880. At 13 stand the sectors per cluster, which must be a
  // power of two, so neither 0 nor 255 will do. The last row overwrites nothing and is the
  // control.
  const std::vector<Row> rows = {
      {"no BPB at all", 1440, 11, std::vector<std::uint8_t>(51, 0), true},
      {"garbage", 720, 11, std::vector<std::uint8_t>(25, 0xA7), true},
      {"more sectors than the file", 1440, 19, {0x80, 0x16}, true},
      {"zero sectors per cluster", 360, 13, {0}, true},
      {"huge sectors per cluster", 1440, 13, {0xFF}, true},
      {"a sound BPB", 1440, 0, {}, false},
  };
  const std::vector<std::uint8_t> article = readBytes(kArticle);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto path =
        makeImage(dir, "disk.img", {row.kilobytes, "", {}, {{kArticle, "::/R2.ASC"}}});
    std::vector<std::uint8_t> bytes = readBytes(path);
    // Only the boot sector changes; the FATs, the root and the data stay whole, so the article
    // must still read in full.
    std::copy(row.with.begin(), row.with.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(row.offset));
    Mounted m = mount(bytes);
    ASSERT_TRUE(m.volume) << m.failure;
    EXPECT_EQ(m.volume->geometry().fromSize, row.fromSize);
    EXPECT_EQ(readAll(*m.volume, "", "R2.ASC").bytes, article);
  }
}

TEST_F(FatVolumeTest, RefusesWhatIsNoFatVolumeWithTheReason) {
  struct Row {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string says;
  };
  // Exactly 1440 * 1024 bytes, so the size is accepted, but the first FAT byte is 0 and no media
  // byte.
  std::vector<std::uint8_t> noMedia(1474560, 0);
  const std::vector<Row> rows = {
      {"empty", {}, "shorter than a boot sector"},
      {"text", std::vector<std::uint8_t>(5000, 'x'), "no standard floppy's size"},
      {"floppy size without a FAT", noMedia, "media byte of a 1.44M floppy"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Mounted m = mount(row.bytes);
    EXPECT_FALSE(m.volume);
    EXPECT_NE(m.failure.find(row.says), std::string::npos) << m.failure;
  }
}

// The FAT12 entry of `cluster` set to `value` in every FAT of a standard 1.44M image.
void setFat12(std::vector<std::uint8_t>& image, std::uint32_t cluster, std::uint32_t value) {
  // The two FATs start at sectors 1 and 10, each 9 sectors long. Both are changed so that the
  // copies agree.
  for (std::size_t fat : {std::size_t{512}, std::size_t{512 + 9 * 512}}) {
    // An entry takes 12 bits, a byte and a half: that of cluster 5 starts at byte 5 + 2 = 7.
    const std::size_t at = fat + cluster + cluster / 2;
    std::uint32_t pair = image[at] | (image[at + 1] << 8);
    // Two entries share the middle byte. An odd cluster has the upper 12 bits of the pair and an
    // even one the lower 12, and the four bits left over belong to the neighbour and must be kept.
    pair = (cluster & 1) != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | value;
    image[at] = static_cast<std::uint8_t>(pair);
    image[at + 1] = static_cast<std::uint8_t>(pair >> 8);
  }
}

// The first cluster of the root entry `name` (8.3, blank-padded, as stored).
std::uint32_t firstCluster(const std::vector<std::uint8_t>& image, const std::string& stored) {
  // The root follows the boot sector and two FATs of 9 sectors, at sector 19, and holds 224
  // entries of 32 bytes.
  const std::size_t root = 512 + 2 * 9 * 512;
  for (std::size_t at = root; at < root + 224 * 32; at += 32) {
    if (std::equal(stored.begin(), stored.end(), image.begin() + static_cast<std::ptrdiff_t>(at))) {
      // Bytes 26 and 27 of a directory entry hold its first cluster, low byte first.
      return image[at + 26] | (image[at + 27] << 8);
    }
  }
  // No file's data starts at cluster 0, as data clusters count from 2, so callers can tell a
  // missing name.
  return 0;
}

// A read that reaches a broken chain fails as a read fault, after the sound clusters
// and never with bytes from elsewhere; the fault is told in words.
TEST_F(FatVolumeTest, FailsAReadAtABrokenChain) {
  // Six clusters, the last holding only 100 bytes. The rows count on mcopy filling an empty disk
  // in order, so that the file lies in clusters first to first + 5.
  const std::size_t size = 5 * 512 + 100;
  const auto big = bigFile(size);
  const auto path =
      makeImage(dir, "disk.img", {1440, "", {}, {{big, "::/BIG.DAT"}, {kArticle, "::/R2.ASC"}}});
  const std::vector<std::uint8_t> clean = readBytes(path);
  const std::uint32_t first = firstCluster(clean, "BIG     DAT");
  const std::uint32_t article = firstCluster(clean, "R2      ASC");
  ASSERT_GE(first, 2U);
  struct Row {
    const char* what;
    std::uint32_t cluster;  // whose FAT entry changes
    std::uint32_t value;
    std::size_t soundBytes;
    std::string says;
  };
  // A bad link spoils what comes after it: the entry of first + 2 changed leaves three clusters,
  // 1536 bytes. A free entry spoils its own cluster as well, so first + 5 set to 0 leaves five, as
  // does 0xFF7 in first + 4. The disk's last cluster is 2848, which puts 4000 outside it, and
  // 0xFFF ends a chain.
  const std::vector<Row> rows = {
      {"loop", first + 2, first, 3 * 512, "loops back to cluster"},
      {"past the end", first + 1, 4000, 2 * 512, "outside the disk's clusters"},
      {"stops short", first + 3, 0xFFF, 4 * 512, "ends after 4 of the 6 clusters"},
      {"first cluster free", first, 0, 0,
       "runs into cluster " + std::to_string(first) +
           ", which the FAT marks as free, after 0 of the 6"},
      // Its last cluster free: what fsck.fat flags and a DOS read would garble.
      {"last cluster free", first + 5, 0, 5 * 512, "marks as free, after 5 of the 6"},
      {"marked bad", first + 4, 0xFF7, 5 * 512, "marked bad"},
      {"cross-link", first + 1, article, 2 * 512, "belongs to R2.ASC as well"},
  };
  const std::vector<std::uint8_t> expected = readBytes(big);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row starts from the undamaged image, so damage never adds up.
    std::vector<std::uint8_t> bytes = clean;
    setFat12(bytes, row.cluster, row.value);
    Mounted m = mount(bytes);
    ASSERT_TRUE(m.volume) << m.failure;
    const Read r = readAll(*m.volume, "", "BIG.DAT");
    EXPECT_EQ(r.failure.kind, IoFailure::Kind::critical);
    EXPECT_EQ(r.failure.code, critical::kReadFault);
    // Has to stop the test here, since the comparison below would run past the end of expected if
    // more bytes came back.
    ASSERT_LE(r.bytes.size(), expected.size());
    EXPECT_EQ(r.bytes.size(), row.soundBytes);
    EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.end(), expected.begin()));
    EXPECT_NE(r.fault.find(row.says), std::string::npos) << r.fault;
    // The entry in the listing must carry the same reason as the failed read.
    EXPECT_NE(find(*m.volume, "BIG.DAT")->problem.find(row.says), std::string::npos)
        << find(*m.volume, "BIG.DAT")->problem;
  }
}

TEST_F(FatVolumeTest, ACutImageFailsAsASectorNotFound) {
  const auto big = bigFile(40 * 1024);
  const auto path = makeImage(dir, "disk.img", {1440, "", {}, {{big, "::/BIG.DAT"}}});
  std::vector<std::uint8_t> bytes = readBytes(path);
  const std::uint32_t first = firstCluster(bytes, "BIG     DAT");
  // The cut falls inside the file's tenth cluster.
  bytes.resize(33 * 512 + (first - 2 + 10) * 512 + 100);
  Mounted m = mount(bytes);
  ASSERT_TRUE(m.volume) << m.failure;
  const Read r = readAll(*m.volume, "", "BIG.DAT");
  EXPECT_EQ(r.failure.kind, IoFailure::Kind::critical);
  EXPECT_EQ(r.failure.code, critical::kSectorNotFound);
  // Only an upper bound: the read may fail before it has handed out every whole cluster.
  EXPECT_LE(r.bytes.size(), 10U * 512);
  EXPECT_NE(r.fault.find("cut short"), std::string::npos) << r.fault;
}

TEST_F(FatVolumeTest, FindsFilesInSubdirectoriesAndStopsAtDirectoryLoops) {
  const auto path =
      makeImage(dir, "disk.img",
                {1440,
                 "",
                 {"::/KORMB7", "::/KORMB7/OUD"},
                 {{kArticle, "::/KORMB7/R2.ASC"}, {kArticle, "::/KORMB7/OUD/OLD.ASC"}}});
  std::vector<std::uint8_t> bytes = readBytes(path);
  Mounted clean = mount(bytes);
  ASSERT_TRUE(clean.volume) << clean.failure;
  EXPECT_EQ(readAll(*clean.volume, "KORMB7", "R2.ASC").bytes, readBytes(kArticle));
  // DOS error 2 is file not found, for a file that is only in a subdirectory; 5 is access denied,
  // for opening a directory as a file.
  EXPECT_EQ(readAll(*clean.volume, "", "R2.ASC").failure.code, 2);
  EXPECT_EQ(readAll(*clean.volume, "", "KORMB7").failure.code, 5);
  ASSERT_TRUE(find(*clean.volume, "KORMB7/OUD/OLD.ASC"));

  // OUD's entry in KORMB7 made to point back at KORMB7 itself.
  const std::uint32_t kormb7 = firstCluster(bytes, "KORMB7     ");
  const std::size_t kormb7At = 33 * 512 + (kormb7 - 2) * 512;
  // KORMB7 fills one cluster of 512 bytes, which is 16 entries.
  for (std::size_t at = kormb7At; at < kormb7At + 512; at += 32) {
    if (std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + 3)) == "OUD") {
      bytes[at + 26] = static_cast<std::uint8_t>(kormb7);
      bytes[at + 27] = static_cast<std::uint8_t>(kormb7 >> 8);
    }
  }
  // The path KORMB7/OUD/OUD would now go on without end, so mounting must notice that the cluster
  // already has an owner.
  Mounted looped = mount(bytes);
  ASSERT_TRUE(looped.volume) << looped.failure;
  const DiskEntry* oud = find(*looped.volume, "KORMB7/OUD");
  ASSERT_TRUE(oud);
  EXPECT_NE(oud->problem.find("belongs to KORMB7"), std::string::npos) << oud->problem;
  // The loop spoils only OUD's entry; its parent's files still read.
  EXPECT_EQ(readAll(*looped.volume, "KORMB7", "R2.ASC").bytes, readBytes(kArticle));
}

TEST_F(FatVolumeTest, ShowsNamesThatAreNo83NamesAndNeverMatchesThem) {
  const auto path = makeImage(dir, "disk.img", {1440, "", {}, {{kArticle, "::/R2.ASC"}}});
  std::vector<std::uint8_t> bytes = readBytes(path);
  const std::size_t root = 512 + 2 * 9 * 512;
  for (std::size_t at = root; at < root + 224 * 32; at += 32) {
    // Puts a control character in the stored name, which mcopy would not be asked to write.
    if (bytes[at] == 'R' && bytes[at + 1] == '2') bytes[at + 1] = 0x01;
  }
  Mounted m = mount(bytes);
  ASSERT_TRUE(m.volume) << m.failure;
  ASSERT_EQ(m.volume->entries().size(), 1U);
  EXPECT_EQ(printableName(m.volume->entries()[0].name), "R\\x01.ASC");
  EXPECT_FALSE(m.volume->entries()[0].problem.empty());
}

}  // namespace
}  // namespace intro

namespace intro {
namespace {

// A FAT16 directory whose chain runs through 80 clusters of 32 KiB, more than the 65536
// entries DOS allows: read to that bound and no further.
TEST_F(FatVolumeTest, StopsADirectoryAtTheLongestDosAllows) {
  // 64 sectors of 512 bytes make the 32 KiB cluster, which holds 1024 entries. The bound of 65536
  // is reached after 64 clusters, and 80 would hold 81920.
  const auto path = makeImage(dir, "big.img", {131072, "-F 16 -s 64", {"::/D"}, {}});
  ASSERT_FALSE(path.empty());
  std::vector<std::uint8_t> bytes = readBytes(path);
  const auto word = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8));
  };
  // mkfs.fat chooses this layout, so it is read from the BPB: reserved sectors at 14, number of
  // FATs at 16, root entries at 17 and sectors per FAT at 22.
  const std::size_t fat = word(14) * 512;
  const std::size_t root = fat + bytes[16] * word(22) * 512;
  std::uint32_t first = 0;
  for (std::size_t at = root; at < root + word(17) * 32; at += 32) {
    // The blank after D tells the whole name from a longer one that starts with D.
    if (bytes[at] == 'D' && bytes[at + 1] == ' ') first = word(at + 26);
  }
  ASSERT_GE(first, 2U);
  for (std::size_t copy = 0; copy < bytes[16]; ++copy) {
    const std::size_t table = fat + copy * word(22) * 512;
    // Links 80 clusters in a row in each FAT copy and ends the chain with 0xFFFF. FAT16 entries
    // are two whole bytes, so no neighbour needs keeping.
    for (std::uint32_t c = first; c < first + 80; ++c) {
      const std::uint32_t next = c + 1 < first + 80 ? c + 1 : 0xFFFF;
      bytes[table + 2 * c] = static_cast<std::uint8_t>(next);
      bytes[table + 2 * c + 1] = static_cast<std::uint8_t>(next >> 8);
    }
  }
  Mounted m = mount(bytes);
  ASSERT_TRUE(m.volume) << m.failure;
  const DiskEntry* d = find(*m.volume, "D");
  ASSERT_TRUE(d);
  EXPECT_NE(d->problem.find("65536 entries"), std::string::npos) << d->problem;
}

}  // namespace
}  // namespace intro
