// The ZIP reader on archives made by Info-ZIP's zip and by Python's zipfile (stored,
// deflated, with data descriptors, streamed, ZIP64, behind a self-extractor), and on
// archives damaged the ways that matter: each refusal names what is wrong.

#include "disk/zip_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk/crc32.h"
#include "disk/zip_member.h"
#include "disk_fixtures.h"
#include "pkzip1_samples.h"
#include "support/skips.h"
#if INTRO_TESTS_WITH_ZLIB
#include "disk_source/zip_inflater.h"
#endif

namespace intro {
namespace {

using testing::quoted;
using testing::readBytes;

// The most bytes a member may unpack to, 1 MiB. The refusal of an oversized member quotes it as
// 1048576, and the largest member made here, FAR.BIN with 400000 bytes, fits below it.
constexpr std::uint64_t kCap = 1 << 20;

// Our own inflate is held against zlib's where the build has zlib.
#if INTRO_TESTS_WITH_ZLIB
constexpr bool kInflaters[] = {true, false};
#else
constexpr bool kInflaters[] = {false};
#endif

class ZipDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INTRO_NEED_TOOLS("zip", "zip");
    text_ = testing::wordsText(13893, 5);
    binary_.resize(5000);
    for (std::size_t i = 0; i < binary_.size(); ++i) {
      binary_[i] = static_cast<std::uint8_t>((i * 7919u) >> 3);
    }
    testing::writeBytes(dir_.path / "B.TXT", text_);
    testing::writeBytes(dir_.path / "A.BIN", binary_);
  }

  // The command runs inside the temporary directory, so it uses bare file names and has to write
  // the archive under `name` itself. A failing command is reported but the path is returned all
  // the same, and the caller then meets a missing or partial file.
  std::filesystem::path make(const std::string& name, const std::string& command) {
    const std::filesystem::path zip = dir_.path / name;
    EXPECT_TRUE(testing::run("cd " + quoted(dir_.path) + " && (" + command + ")")) << command;
    return zip;
  }

  // Every member read back through the reader, by name, with zlib's inflate or our own.
  std::map<std::string, std::vector<std::uint8_t>> readAll(const std::filesystem::path& zip,
                                                           bool zlib = true) {
    const std::vector<std::uint8_t> bytes = readBytes(zip);
    SpanImageBytes file(bytes);
    Result<std::vector<ZipMember>> members = readZipDirectory(file);
    EXPECT_TRUE(members) << zip << ": " << members.failure().what;
    std::map<std::string, std::vector<std::uint8_t>> found;
    if (!members) return found;
#if INTRO_TESTS_WITH_ZLIB
    const std::shared_ptr<ZipInflater> zlibInflater = platformInflater();
    // A null inflater selects our own inflate. The shared pointer has to stay in scope while the
    // raw one is used in the loop below.
    ZipInflater* inflater = zlib ? zlibInflater.get() : nullptr;
#else
    ZipInflater* inflater = nullptr;
#endif
    for (const ZipMember& m : *members) {
      Result<std::vector<std::uint8_t>> data = decodeZipMember(file, m, kCap, inflater);
      EXPECT_TRUE(data) << zip << ": " << data.failure().what;
      // A member that fails to decode is left out and a repeated name overwrites the earlier one,
      // which is why the callers check the number of entries before they look any up.
      if (data) found[m.name] = std::move(*data);
    }
    return found;
  }

  testing::TempDir dir_;
  std::vector<std::uint8_t> text_;
  std::vector<std::uint8_t> binary_;
};

TEST_F(ZipDirectoryTest, ArchivesOfTheRealToolsReadBack) {
  // The 300-byte comment in python.zip moves the end record away from the file's last 22 bytes, so
  // it has to be searched for. In sfx.zip, 777 foreign bytes stand before the archive while its
  // stored offsets still count from the archive's own start, so the reader must make up the
  // difference.
  const struct {
    const char* name;
    const char* command;
  } cases[] = {
      {"stored.zip", "zip -q -0 stored.zip A.BIN B.TXT"},
      {"deflated.zip", "zip -q -9 deflated.zip A.BIN B.TXT"},
      {"descriptors.zip", "zip -q -fd descriptors.zip A.BIN B.TXT"},
      {"zip64.zip", "zip -q -fz zip64.zip A.BIN B.TXT"},
      {"python.zip",
       "python3 -c \"import zipfile as z; f=z.ZipFile('python.zip','w',z.ZIP_DEFLATED); "
       "f.write('A.BIN'); f.write('B.TXT', compress_type=z.ZIP_STORED); f.comment=b'x'*300; "
       "f.close()\""},
      {"python64.zip",
       "python3 -c \"import zipfile as z; f=z.ZipFile('python64.zip','w',z.ZIP_DEFLATED); "
       "[f.open(n,'w',force_zip64=True).write(open(n,'rb').read()) for n in ('A.BIN','B.TXT')]; "
       "f.close()\""},
      {"sfx.zip", "zip -q stored.zip A.BIN B.TXT; head -c 777 A.BIN | cat - stored.zip > sfx.zip"},
  };
  for (const auto& c : cases) {
    const std::filesystem::path zip = make(c.name, c.command);
    for (const bool zlib : kInflaters) {
      const auto found = readAll(zip, zlib);
      ASSERT_EQ(found.size(), 2u) << c.name;
      EXPECT_TRUE(found.at("A.BIN") == binary_) << c.name << (zlib ? "" : ", our inflate");
      EXPECT_TRUE(found.at("B.TXT") == text_) << c.name << (zlib ? "" : ", our inflate");
    }
  }
}

// 7-Zip writes Deflate64; the members reach past deflate's 32K window (a block repeated
// 50,000 bytes on) and past its longest copy (zeros).
TEST_F(ZipDirectoryTest, Deflate64From7ZipReadsBack) {
  INTRO_NEED_TOOLS("p7zip-full", "7z");
  std::vector<std::uint8_t> far = testing::noisyBinary(50000, 9);
  far.insert(far.end(), far.begin(), far.end());
  far.insert(far.end(), 300000, 0);
  testing::writeBytes(dir_.path / "FAR.BIN", far);
  const std::filesystem::path zip =
      make("d64.zip", "7z a -tzip -mm=Deflate64 d64.zip A.BIN B.TXT FAR.BIN");
  const std::vector<std::uint8_t> bytes = readBytes(zip);
  SpanImageBytes file(bytes);
  Result<std::vector<ZipMember>> members = readZipDirectory(file);
  ASSERT_TRUE(members) << members.failure().what;
  ASSERT_EQ(members->size(), 3u);
  // Makes sure 7z really used the method under test; otherwise the comparisons below could pass on
  // plain deflate.
  EXPECT_EQ(zipMethodName((*members)[0]), "Deflate64");
  // False asks for our own decoder, since zlib's inflate does not read Deflate64.
  const auto found = readAll(zip, false);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_TRUE(found.at("A.BIN") == binary_);
  EXPECT_TRUE(found.at("B.TXT") == text_);
  EXPECT_TRUE(found.at("FAR.BIN") == far);
}

TEST_F(ZipDirectoryTest, AStreamedArchiveReadsBack) {
  // zip names a member read from standard input "-".
  const auto found = readAll(make("streamed.zip", "zip -q - - < B.TXT > streamed.zip"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found.at("-") == text_);
}

TEST_F(ZipDirectoryTest, TheMembersFactsAreTheCentralDirectorys) {
  const std::vector<std::uint8_t> bytes =
      readBytes(make("facts.zip",
                     "export TZ=UTC && touch -t 199301020304.06 B.TXT && zip -q -X "
                     "facts.zip B.TXT && mkdir -p D && zip -q facts.zip D"));
  SpanImageBytes file(bytes);
  Result<std::vector<ZipMember>> members = readZipDirectory(file);
  ASSERT_TRUE(members) << members.failure().what;
  ASSERT_EQ(members->size(), 2u);
  const ZipMember& m = (*members)[0];
  EXPECT_EQ(m.name, "B.TXT");
  EXPECT_EQ(m.size, text_.size());
  EXPECT_EQ(m.crc, crc32Of(text_));
  EXPECT_EQ(zipMethodName(m), "deflated");
  // A DOS date keeps the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day in
  // bits 0 to 4: 2 January 1993 is 13 << 9 | 1 << 5 | 2 = 6690.
  EXPECT_EQ(m.dosDate, (1993 - 1980) << 9 | 1 << 5 | 2);
  EXPECT_FALSE(m.isDirectory());
  EXPECT_TRUE((*members)[1].isDirectory());
}

// Searches backwards from the last place where the 22-byte record fits, so it finds the last
// signature in the file. The archive must have one, as the loop has no other end.
std::size_t endRecord(const std::vector<std::uint8_t>& zip) {
  for (std::size_t i = zip.size() - 22;; --i) {
    if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 5 && zip[i + 3] == 6) return i;
  }
}

// Writes the value low byte first, as ZIP stores its numbers: 0x10000 becomes 00 00 01 00.
void put32(std::vector<std::uint8_t>& zip, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Where the first member's central entry starts.
std::size_t firstEntry(const std::vector<std::uint8_t>& zip) {
  // Bytes 16 to 19 of the end record hold the central directory's offset, which is a position in
  // the file only when nothing precedes the archive.
  const std::size_t end = endRecord(zip);
  return zip[end + 16] | zip[end + 17] << 8 | zip[end + 18] << 16 | zip[end + 19] << 24;
}

// Reads the directory, then decodes the members in order with our own inflate, and stops at the
// first refusal. An empty result means that everything was read, and fails a case that expects a
// reason.
std::string firstFailure(std::vector<std::uint8_t> bytes) {
  SpanImageBytes file(bytes);
  Result<std::vector<ZipMember>> members = readZipDirectory(file);
  if (!members) return members.failure().what;
  for (const ZipMember& m : *members) {
    Result<std::vector<std::uint8_t>> data = decodeZipMember(file, m, kCap, nullptr);
    if (!data) return data.failure().what;
  }
  return "";
}

TEST_F(ZipDirectoryTest, DamagedArchivesAreRefusedWithTheirReason) {
  const std::vector<std::uint8_t> stored =
      readBytes(make("s.zip", "zip -q -0 -X s.zip A.BIN B.TXT"));
  const std::size_t end = endRecord(stored);
  const std::size_t entry = firstEntry(stored);
  using Damage = std::function<void(std::vector<std::uint8_t>&)>;
  // In the end record, byte 4 is the disk number, 10 the member count and 12 the directory's size.
  // In a central entry, 8 is the flags (bit 0 for encryption), 10 the method, 20 the compressed
  // size, 24 the full size and 42 the local header's offset. Byte 100 of the file lies in A.BIN's
  // stored data, which starts after a 30-byte header and a 5-byte name, so changing it upsets only
  // the CRC. 0xFFFFFFF0 stays clear of 0xFFFFFFFF, which would point to a ZIP64 field.
  const struct {
    const char* name;
    Damage damage;
    std::string reason;
  } cases[] = {
      {"cut before its end record", [&](auto& z) { z.resize(end + 10); }, "no end record"},
      {"more members counted", [&](auto& z) { z[end + 10] = 3; },
       "the end record counts 3 members, the central directory holds 2"},
      {"a second disk", [&](auto& z) { z[end + 4] = 1; }, "the archive spans several disks"},
      {"a directory past its end", [&](auto& z) { put32(z, end + 12, 0x10000); },
       "the central directory runs past its end record"},
      {"a size past the file", [&](auto& z) { put32(z, entry + 20, 0x7FFF); },
       "the data of A.BIN runs past the end of the file"},
      {"2 GiB of compressed bytes for 5000", [&](auto& z) { put32(z, entry + 20, 0x7FFFFFFF); },
       "A.BIN: declares 2147483647 compressed bytes for 5000"},
      {"4 GiB declared", [&](auto& z) { put32(z, entry + 24, 0xFFFFFFF0); },
       "A.BIN: declares 4294967280 bytes, more than the 1048576 a member may hold"},
      {"a byte changed", [&](auto& z) { z[100] ^= 1; }, "A.BIN: damaged: its CRC-32 is "},
      {"encrypted", [&](auto& z) { z[entry + 8] |= 1; }, "A.BIN: encrypted"},
      {"an unknown method", [&](auto& z) { z[entry + 10] = 12; },
       "A.BIN: stored with a method this program cannot read (bzip2)"},
      {"stored bytes taken as deflated", [&](auto& z) { z[entry + 10] = 8; },
       "A.BIN: deflated data: "},
      {"a local header moved", [&](auto& z) { put32(z, entry + 42, 7); },
       "the local header of A.BIN is damaged"},
  };
  for (const auto& c : cases) {
    // Each case damages its own copy, so the offsets found in `stored` hold for all of them.
    std::vector<std::uint8_t> damaged = stored;
    c.damage(damaged);
    const std::string failure = firstFailure(damaged);
    EXPECT_NE(failure.find(c.reason), std::string::npos) << c.name << ": " << failure;
  }
}

TEST(ZipMethodNames, AsTheListingSaysThem) {
  // Methods 2 to 5 are reduced with factor method - 1. For method 6, flag bit 1 selects the 8K
  // window and bit 2 the third tree, so flags 6 give both. A method without a name is shown by its
  // number.
  const struct {
    std::uint16_t method;
    std::uint16_t flags;
    const char* name;
  } cases[] = {
      {0, 0, "stored"},
      {1, 0, "shrunk"},
      {2, 0, "reduced (factor 1)"},
      {5, 0, "reduced (factor 4)"},
      {6, 0, "imploded (4K, 2 trees)"},
      {6, 6, "imploded (8K, 3 trees)"},
      {6, 2, "imploded (8K, 2 trees)"},
      {6, 4, "imploded (4K, 3 trees)"},
      {8, 0, "deflated"},
      {9, 0, "Deflate64"},
      {14, 0, "LZMA"},
      {77, 0, "method 77"},
  };
  for (const auto& c : cases) {
    ZipMember m;
    m.method = c.method;
    m.flags = c.flags;
    EXPECT_EQ(zipMethodName(m), c.name) << c.method << " " << c.flags;
  }
}

}  // namespace
}  // namespace intro
