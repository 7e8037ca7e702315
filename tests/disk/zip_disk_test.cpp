// A ZIP as the magazine's disk through the room's own ZIP reading: members of every
// method (the tests' own PKZIP 1 compressors, zlib's deflate by Info-ZIP's zip) open
// with their bytes and are listed with their method; what cannot be had is listed with
// the reason and what to do, and damaged data is a data error that names the member.

#include "disk/zip_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disk_fixtures.h"
#include "pkzip1_samples.h"
#include "support/skips.h"
#include "zip_writer.h"

namespace intro {
namespace {

using testing::readWhole;
using testing::ZipEntry;

const std::string kArticle = "Het nummer van deze maand\r\n";

std::vector<std::uint8_t> bytesOf(const std::string& s) {
  return {s.begin(), s.end()};
}

// The archive goes in behind a shared pointer, so the reader can hold on to the bytes after this
// call has returned; the tests open members only then.
Result<DiskContents> zipDisk(std::vector<std::uint8_t> zip) {
  return readZipDisk(std::make_shared<HeldImageBytes>(std::move(zip)));
}

// The pointer leads into the caller's contents, so it is good only until those are moved into
// playDisk; the tests take what they need from it before that. The path must match in case too,
// and nullptr means that no entry has it.
const DiskEntry* entryNamed(const DiskContents& contents, const std::string& path) {
  for (const DiskEntry& e : contents.summary.entries) {
    if (e.path() == path) return &e;
  }
  return nullptr;
}

TEST(ZipDisk, EveryMethodOpensWithItsBytesAndIsListedByIt) {
  // With the 27-byte article this gives each method both a short text and a long run of binary to
  // decode.
  const std::vector<std::uint8_t> module = testing::noisyBinary(30000, 9);
  for (const testing::Pkzip1Variant& v : testing::pkzip1Variants()) {
    SCOPED_TRACE(v.name);
    std::vector<ZipEntry> entries;
    for (const auto& [name, data] : {std::pair{std::string("KORMB7/R2.ASC"), bytesOf(kArticle)},
                                     std::pair{std::string("KORMB7/MAIN.TBC"), module}}) {
      // writeZip takes the CRC-32 and the declared size from data and the member's bytes from
      // v.compress(data), so the reader is held to the bytes as they were before compression.
      entries.push_back({name, v.method, v.flags, data, v.compress(data)});
    }
    Result<DiskContents> contents = zipDisk(testing::writeZip(entries));
    ASSERT_TRUE(contents) << contents.failure().what;
    EXPECT_EQ(contents->summary.kind, "ZIP");
    const DiskEntry* article = entryNamed(*contents, "KORMB7/R2.ASC");
    ASSERT_NE(article, nullptr);
    // The expected name comes from zipMethodName for the same method and flags. The flags matter
    // as well as the method, since variants of one method can differ in them.
    ZipMember asStored;
    asStored.method = v.method;
    asStored.flags = v.flags;
    EXPECT_EQ(article->method, zipMethodName(asStored));
    const std::string listing = formatListing(contents->summary);
    // The newline in the searched text makes the method the last thing on the member's line.
    EXPECT_NE(listing.find("/KORMB7/R2.ASC  " + article->method + "\n"), std::string::npos)
        << listing;
    // This empties contents, so article must not be used from here on. No directory is named, and
    // playDisk has to find KORMB7 by itself.
    Result<PlayedDisk> disk = playDisk(std::move(*contents), "issue.zip", std::nullopt);
    ASSERT_TRUE(disk) << disk.failure().what;
    EXPECT_EQ(disk->where, "issue.zip:/KORMB7");
    // The member is stored as R2.ASC and asked for in small letters, so the lookup has to ignore
    // case.
    EXPECT_EQ(readWhole(*disk->files, "r2.asc"), kArticle);
    EXPECT_EQ(readWhole(*disk->files, "MAIN.TBC"), std::string(module.begin(), module.end()));
    EXPECT_EQ(readWhole(*disk->files, "R2.ASC"), kArticle) << "decoded afresh at each open";
  }
}

TEST(ZipDisk, AZipOfZipsToolAndASelfExtractorAndAnImzPlay) {
  INTRO_NEED_TOOLS("zip", "zip");
  testing::TempDir dir;
  std::string text;  // long enough that zip deflates it
  for (int i = 0; i < 40; ++i) text += kArticle;
  testing::writeBytes(dir.path / "R2.ASC", bytesOf(text));
  const std::filesystem::path zip = dir.path / "issue.zip";
  ASSERT_TRUE(testing::run("cd " + testing::quoted(dir.path) + " && zip -q -9 " +
                           testing::quoted(zip) + " R2.ASC"));
  std::vector<std::uint8_t> bytes = testing::readBytes(zip);
  // A self-extracting program: a DOS program's header and code before the archive.
  std::vector<std::uint8_t> sfx = bytesOf("MZ" + std::string(3000, '\x90'));
  // The offsets inside the archive still count from its own start. The first local header, at
  // offset 0 by the directory, now lies at 3002, after "MZ" and 3000 filler bytes, and the reader
  // has to make up that difference.
  sfx.insert(sfx.end(), bytes.begin(), bytes.end());
  for (const auto& [what, file] : {std::pair{"zip", bytes}, std::pair{"self-extracting", sfx}}) {
    SCOPED_TRACE(what);
    HeldImageBytes held(file);
    EXPECT_TRUE(looksLikeZip(held));
    Result<DiskContents> contents = zipDisk(file);
    ASSERT_TRUE(contents) << contents.failure().what;
    EXPECT_EQ(entryNamed(*contents, "R2.ASC")->method, "deflated");
    // The archive was recognised by its bytes before this call, so the .exe name, given for both
    // files, serves only as the name of the disk.
    Result<PlayedDisk> disk = playDisk(std::move(*contents), "x.exe", std::nullopt);
    ASSERT_TRUE(disk);
    EXPECT_EQ(readWhole(*disk->files, "R2.ASC"), text);
  }
  // None of these has an end record: a program with nothing after it, 600 zero bytes, and a text
  // that opens with the signature of a directory entry. The letters PK at the start are thus not
  // enough.
  for (const std::string& notZip : {std::string("MZ no archive here"), std::string(600, '\0'),
                                    std::string("PK\x01\x02 a directory entry first")}) {
    HeldImageBytes held(bytesOf(notZip));
    EXPECT_FALSE(looksLikeZip(held)) << notZip;
  }

  // These tools are asked for only here, so the checks above have already run on a machine that
  // lacks them.
  INTRO_NEED_TOOLS("dosfstools", "mkfs.fat");
  INTRO_NEED_TOOLS("mtools", "mcopy");
  const std::filesystem::path image = testing::makeImage(
      dir, "ISSUE.IMG", testing::ImageRecipe{720, "", {}, {{dir.path / "R2.ASC", "::/R2.ASC"}}});
  ASSERT_FALSE(image.empty());
  const std::vector<std::uint8_t> raw = testing::readBytes(image);
  // For method 6, flag bits 1 and 2 tell the decoder of the 8K dictionary and the literal tree.
  // The flags value 6 sets both and has to agree with the options given to implodeBytes, or the
  // stream would be misread.
  Result<DiskContents> imz = zipDisk(
      testing::writeZip({{"ISSUE.IMG", 6, 6, raw, testing::implodeBytes(raw, {true, true})}}));
  ASSERT_TRUE(imz) << imz.failure().what;
  EXPECT_EQ(imz->summary.kind, "FAT12 720K, BPB as found, in ZIP");
  Result<PlayedDisk> disk = playDisk(std::move(*imz), "issue.imz", std::nullopt);
  ASSERT_TRUE(disk);
  EXPECT_EQ(readWhole(*disk->files, "R2.ASC"), text);
}

TEST(ZipDisk, WhatCannotBeHadIsListedWithTheReasonAndDamageIsADataError) {
  const std::vector<std::uint8_t> article = bytesOf(kArticle);
  // Shrunk bytes of another text under the article's CRC-32.
  std::vector<std::uint8_t> other = article;
  // The last byte goes from 0x0A to 0x0B and the length stays the same, so the member decodes
  // without complaint and only the CRC-32 can tell that it is wrong.
  other.back() ^= 1;
  const ZipEntry bad{"BAD.TXT", 1, 0, article, testing::shrinkBytes(other)};
  struct Case {
    ZipEntry entry;
    std::string problem;  // as listed; "" where the member opens
    std::string opened;   // readWhole's result
    // Compared as the start of the line, so a case can leave out the varying end, such as the CRC
    // values; an empty string leaves the line unchecked.
    std::string fault;    // the fault line after it
  };
  const std::string noPassword =
      "it is encrypted, and the intro asks for no password; unpack the archive with its "
      "password and give -C the directory";
  // A member refused for what its header says reads as "failed 5", one whose data prove bad as
  // "failed 4". SECRET.TXT is encrypted only by bit 0 of its flags, as its bytes are the plain
  // article. CUT.TXT has a single byte of imploded data, which ends inside the first tree.
  const std::vector<Case> cases = {
      {{"SECRET.TXT", 0, 1, article, article},
       noPassword,
       "failed 5",
       "SECRET.TXT in x.zip: " + noPassword},
      {{"LZMA.TXT", 14, 0, article, article},
       "it is stored with method 14 (LZMA), which the intro does not read; unpack the archive "
       "with a tool that does and give -C the directory",
       "failed 5",
       ""},
      {{"ODD.TXT", 77, 0, article, article},
       "it is stored with method 77, which the intro does not read; unpack the archive with a "
       "tool that does and give -C the directory",
       "failed 5",
       ""},
      {bad, "", "failed 4", "BAD.TXT in x.zip: damaged: its CRC-32 is "},
      {{"CUT.TXT", 6, 2, article, {0x01}}, "", "failed 4", "CUT.TXT in x.zip: imploded data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.name);
    // A sound R2.ASC stands beside each case, so the archive opens as a disk and the failure stays
    // with the one member.
    Result<DiskContents> contents =
        zipDisk(testing::writeZip({{"R2.ASC", 0, 0, article, article}, c.entry}));
    ASSERT_TRUE(contents) << contents.failure().what;
    const DiskEntry* e = entryNamed(*contents, c.entry.name);
    ASSERT_NE(e, nullptr);
    if (!c.problem.empty()) {
      EXPECT_EQ(e->problem, c.problem);
    }
    Result<PlayedDisk> disk = playDisk(std::move(*contents), "x.zip", std::nullopt);
    ASSERT_TRUE(disk);
    EXPECT_EQ(readWhole(*disk->files, c.entry.name), c.opened);
    // The fault is that of the read just made, so it has to be asked for after readWhole.
    const std::string line = faultLine(*disk);
    if (!c.fault.empty()) {
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // that the line begins with the expected text.
      EXPECT_EQ(line.rfind(c.fault, 0), 0u) << line;
    }
  }
}

TEST(ZipDisk, AMemberLargerThanAnyFloppyIsRefusedBeforeAByteIsDecoded) {
  // A stored member that declares 5 MiB over 3 bytes: listed with the cap, never opened.
  std::vector<std::uint8_t> zip = testing::writeZip({{"MAIN.TBC", 0, 0, {1, 2, 3}, {1, 2, 3}}});
  const std::string central = "PK\x01\x02";
  // The first directory signature marks the end of the local part; the name and the three data
  // bytes before it cannot contain it.
  const auto entry = std::search(zip.begin(), zip.end(), central.begin(), central.end());
  ASSERT_NE(entry, zip.end());
  // The size's third byte, in the local header and in the directory: 0x500000 and a bit.
  for (const std::ptrdiff_t at : {std::ptrdiff_t{22}, (entry - zip.begin()) + 24}) {
    // The size field starts at byte 22 of a local header and byte 24 of a directory entry, lowest
    // byte first. Setting its third byte to 0x50 turns 3 into 0x500003, or 5242883, above the cap
    // of 4194304. Both copies change, so they still agree with each other.
    zip[static_cast<std::size_t>(at) + 2] = 0x50;
  }
  Result<DiskContents> contents = zipDisk(zip);
  ASSERT_TRUE(contents) << contents.failure().what;
  const DiskEntry* e = entryNamed(*contents, "MAIN.TBC");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->size, 0x500003u);
  EXPECT_EQ(e->problem,
            "it declares 5242883 bytes, more than the 4194304 the intro unpacks of a member (the "
            "largest floppy)");
}

TEST(ZipDisk, ADamagedDirectoryRefusesTheArchive) {
  std::vector<std::uint8_t> zip =
      testing::writeZip({{"R2.ASC", 0, 0, bytesOf(kArticle), bytesOf(kArticle)}});
  // The end record is 22 bytes long without a comment. Cutting 10 leaves its signature and counts
  // but takes the directory's size and start, so the members cannot be found through it.
  zip.resize(zip.size() - 10);
  Result<DiskContents> contents = zipDisk(zip);
  ASSERT_FALSE(contents);
  EXPECT_EQ(contents.failure().what.rfind("the archive is damaged (", 0), 0u)
      << contents.failure().what;
}

}  // namespace
}  // namespace intro
