/*
 * Checks how a run is planned from the disks found and the records an earlier run left. Digests
 * first become folder ids through diskIds; planRun takes these ids with the earlier records and
 * sorts the disks into keep and make, and the folders that belong to no disk into remove. A
 * separate table covers looksLikeDisk, which judges a file by its name and first bytes.
 */
#include "catalog/run_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace intro {
namespace {

std::string sha(char c) {
  return std::string(64, c);
}

TEST(RunPlanTest, FoldersAreNamedFromTheDigestWithCopiesCountedAndUnreadDisksNumbered) {
  const std::vector<FoundDisk> disks = {
      {"a.img", sha('1')}, {"b.img", sha('2')}, {"c.img", ""},
      {"d.img", sha('1')}, {"e.img", ""},       {"f.img", sha('1')},
  };
  // An id is the first 16 characters of the digest; the second disk with the same digest gets -2,
  // the third -3. Unread disks, whose digest is empty, are counted on their own from 1.
  const std::vector<std::string> expected = {"1111111111111111", "2222222222222222",
                                             "unread-1",         "1111111111111111-2",
                                             "unread-2",         "1111111111111111-3"};
  EXPECT_EQ(diskIds(disks), expected);
}

DiskRecord recordOf(const std::string& id, const std::string& source, const std::string& digest,
                    const std::string& version) {
  DiskRecord r;
  r.id = id;
  r.source = source;
  r.sha256 = digest;
  r.version = version;
  return r;
}

TEST(RunPlanTest, ARecordStandsOnlyWithTheSameSourceDigestAndVersion) {
  const std::vector<FoundDisk> disks = {{"a.img", sha('a')}, {"b.img", sha('b')},
                                        {"c.img", sha('c')}, {"d.img", sha('d')},
                                        {"e.img", sha('e')}, {"f.img", ""}};
  const std::vector<std::string> ids = diskIds(disks);
  std::map<std::string, std::optional<DiskRecord>> earlier;
  // a: unchanged; b: made by another version; c: moved (another source); d: no whole
  // record; e: none before; f: unread, always tried again.
  earlier[ids[0]] = recordOf(ids[0], "a.img", sha('a'), "1.0");
  earlier[ids[1]] = recordOf(ids[1], "b.img", sha('b'), "0.9");
  earlier[ids[2]] = recordOf(ids[2], "old/c.img", sha('c'), "1.0");
  earlier[ids[3]] = std::nullopt;
  // Source, empty digest and version all match here, yet the disk is made again: equality alone
  // must not keep a disk that was never read.
  earlier[ids[5]] = recordOf(ids[5], "f.img", "", "1.0");
  // Gone from the SOURCEs, and a folder with no record at all.
  earlier["9999999999999999"] = recordOf("9999999999999999", "z.img", sha('9'), "1.0");
  earlier["stray"] = std::nullopt;
  const RunPlan plan = planRun(disks, ids, earlier, "1.0");
  // keep and make hold indexes into disks, while remove holds folder names.
  EXPECT_EQ(plan.keep, (std::vector<std::size_t>{0}));
  EXPECT_EQ(plan.make, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(plan.remove, (std::vector<std::string>{"9999999999999999", "stray"}));
}

std::vector<std::uint8_t> bytes(std::string_view text, std::size_t size = 0) {
  std::vector<std::uint8_t> out(text.begin(), text.end());
  if (out.size() < size) out.resize(size);
  return out;
}

TEST(RunPlanTest, FilesOfAFolderAreDisksByTheirEndingOrTheirFirstBytes) {
  std::vector<std::uint8_t> boot(512);
  boot[0] = 0xEB;
  boot[510] = 0x55;
  boot[511] = 0xAA;
  std::vector<std::uint8_t> tar(512);
  for (std::size_t i = 0; i < 5; ++i) tar[257 + i] = static_cast<std::uint8_t>("ustar"[i]);
  // The 55 AA at the end of the sector is copied along, so this case shows that it is not enough
  // without the jump at the start.
  std::vector<std::uint8_t> noJump = boot;
  noJump[0] = 0x00;
  const struct {
    const char* name;
    std::vector<std::uint8_t> head;
    bool disk;
  } cases[] = {
      {"NR7.IMG", {}, true},
      {"nr7.ima", {}, true},
      {"issue.zip", bytes("garbage"), true},
      {"ISSUE.7Z", {}, true},
      {"issue.lzh", {}, true},
      {"issue.imz", {}, true},
      {"disk", boot, true},
      {"disk", noJump, false},
      {"disk", bytes("PK\x03\x04rest"), true},
      {"disk", bytes("7z\xBC\xAF\x27\x1C"), true},
      {"disk", bytes("\x1F\x8B\x08"), true},
      {"disk", bytes("xx-lh5-"), true},
      {"disk", tar, true},
      {"README.TXT", bytes("Dit is het archief"), false},
      {"cover.png", bytes("\x89PNG\r\n\x1A\n"), false},
      {".img", {}, false},
      {"notes", {}, false},
  };
  // An ending counts in either case and whatever the bytes are, as with issue.zip holding garbage;
  // a bare .img has no name before it and does not count.
  for (const auto& c : cases) {
    EXPECT_EQ(looksLikeDisk(c.name, c.head), c.disk) << c.name;
  }
}

}  // namespace
}  // namespace intro
