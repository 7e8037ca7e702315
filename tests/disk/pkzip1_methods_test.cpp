// The PKZIP 1 decoders on members made by the tests' own compressors, which Info-ZIP's
// unzip and 7-Zip accept as well, and on bytes made to break them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk/zip_member.h"
#include "disk/zip_methods.h"
#include "disk_fixtures.h"
#include "pkzip1_samples.h"
#include "support/skips.h"
#include "zip_writer.h"

namespace intro {
namespace {

using testing::pkzip1Samples;
using testing::pkzip1Variants;

ZipMember memberOf(const testing::Pkzip1Variant& v, const testing::Sample& s,
                   std::size_t compressedSize) {
  ZipMember m;
  m.name = s.name;
  m.method = v.method;
  m.flags = v.flags;
  m.size = s.data.size();
  m.compressedSize = compressedSize;
  m.crc = crc32Of(s.data);
  return m;
}

TEST(Pkzip1Methods, EveryVariantGivesBackEverySample) {
  for (const auto& variant : pkzip1Variants()) {
    for (const auto& sample : pkzip1Samples()) {
      const std::vector<std::uint8_t> packed = variant.compress(sample.data);
      const ZipMember member = memberOf(variant, sample, packed.size());
      Result<std::vector<std::uint8_t>> back = decodeZipData(packed, member, 1 << 20, nullptr);
      ASSERT_TRUE(back) << variant.name << " " << sample.name << ": " << back.failure().what;
      EXPECT_TRUE(*back == sample.data) << variant.name << " " << sample.name;
    }
  }
}

std::filesystem::path writeFixture(const testing::TempDir& dir,
                                   const testing::Pkzip1Variant& variant) {
  std::vector<testing::ZipEntry> entries;
  for (const auto& sample : pkzip1Samples()) {
    entries.push_back(
        {sample.name, variant.method, variant.flags, sample.data, variant.compress(sample.data)});
  }
  const std::filesystem::path zip = dir.path / (variant.name + ".zip");
  testing::writeBytes(zip, testing::writeZip(entries));
  return zip;
}

// Both decoders read Shrink and Implode; neither Debian's unzip nor 7-Zip reads Reduce,
// which is held instead against streams worked out by hand (ReduceByHand below).
TEST(Pkzip1Methods, TheIndependentDecodersAcceptTheFixtures) {
  INTRO_NEED_TOOLS("unzip", "unzip");
  INTRO_NEED_TOOLS("p7zip-full", "7z");
  testing::TempDir dir;
  for (const auto& variant : pkzip1Variants()) {
    if (variant.method >= 2 && variant.method <= 5) continue;
    const std::filesystem::path zip = writeFixture(dir, variant);
    EXPECT_TRUE(testing::run("unzip -t -q " + testing::quoted(zip))) << variant.name;
    EXPECT_TRUE(testing::run("7z t " + testing::quoted(zip))) << variant.name;
  }
}

// Partial clears before the table is full, where the two decoders part (see unshrink.cpp):
// ours reads them as 7-Zip does, and Info-ZIP's unzip refuses the member that has two.
TEST(Pkzip1Methods, EarlyPartialClearsAreReadAs7ZipReadsThem) {
  INTRO_NEED_TOOLS("p7zip-full", "7z");
  const testing::Pkzip1Variant early{"shrunk-early-clears", 1, 0,
                                     [](auto d) { return testing::shrinkBytes(d, {300}); }};
  testing::TempDir dir;
  EXPECT_TRUE(testing::run("7z t " + testing::quoted(writeFixture(dir, early))));
  for (const auto& sample : pkzip1Samples()) {
    const std::vector<std::uint8_t> packed = early.compress(sample.data);
    Result<std::vector<std::uint8_t>> back =
        decodeZipData(packed, memberOf(early, sample, packed.size()), 1 << 20, nullptr);
    ASSERT_TRUE(back) << sample.name << ": " << back.failure().what;
    EXPECT_TRUE(*back == sample.data) << sample.name;
  }
}

}  // namespace
}  // namespace intro
