// Damaged and forged ImageDisk and TeleDisk images: each is refused with the reason, in
// bounded time and memory, or read with what it marks as bad kept as faults.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "disk/sector_image.h"
#include "disk/teledisk.h"
#include "sector_image_fixtures.h"
#include "support/skips.h"

namespace intro {
namespace {

using testing::SectorFormat;
using Bytes = std::vector<std::uint8_t>;

// Stores the CRC of the first ten header bytes, low byte first, in bytes 10 and 11. A case that
// changes one of those ten bytes must call this afterwards, or the header would be refused for its
// CRC before the reader came to the damage under test.
void fixHeaderCrc(Bytes& v) {
  const std::uint16_t crc = teleDiskCrc(std::span<const std::uint8_t>(v).first(10));
  v[10] = static_cast<std::uint8_t>(crc);
  v[11] = static_cast<std::uint8_t>(crc >> 8);
}

// An accepted image gives "(read)", a text that holds none of the expected reasons, so damage that
// goes unnoticed fails the comparison and shows up as such in its message.
std::string failureOf(const Bytes& file) {
  Result<SectorImage> image = readSectorImage(file);
  return image ? std::string("(read)") : image.failure().what;
}

// `damage` changes the file in place. Its `tracks` are offsets taken before the change, and the
// list is empty for td0Advanced, so a case of that format must not index it. `reason` needs to be
// only a part of the failure's text.
struct Hostile {
  const char* what;
  SectorFormat format;
  std::function<void(Bytes&, const std::vector<std::size_t>& tracks)> damage;
  const char* reason;
};

class SectorImageHostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [tool, package] :
         {std::pair{"mkfs.fat", "dosfstools"}, std::pair{"dsktrans", "libdsk-utils"}}) {
      if (!testing::haveTool(tool)) {
        INTRO_SKIP_WITHOUT(package, std::string("no ") + tool);
      }
    }
    raw_ = testing::makeImage(dir_, "disk.img", {360, "", {}, {}});
    ASSERT_FALSE(raw_.empty());
  }

  // Converts the raw image anew for each case, so no damage carries over into the next. A failed
  // ASSERT leaves only this call, and the caller's loop goes on with the remaining cases.
  void check(const Hostile& h) {
    SCOPED_TRACE(h.what);
    Bytes file = testing::convertImage(dir_, raw_, h.format);
    ASSERT_FALSE(file.empty());
    // Only the plain layouts can be walked: the advanced form's bytes after its header are
    // LZHUF, and its cases damage nothing a walk would find.
    std::vector<std::size_t> starts;
    if (h.format != SectorFormat::td0Advanced) starts = testing::trackStarts(file, h.format);
    h.damage(file, starts);
    const std::string failure = failureOf(file);
    EXPECT_NE(failure.find(h.reason), std::string::npos) << failure;
  }

  testing::TempDir dir_;
  std::filesystem::path raw_;
};

TEST_F(SectorImageHostileTest, ImageDiskDamageIsRefusedWithTheReason) {
  // Offsets count from a track's start: mode, cylinder, head, sector count and size code in bytes
  // 0 to 4, then the numbering map. With nine sectors a track the map fills bytes 5 to 13, so the
  // first record's type is at 5 + 9 = 14. Tracks alternate heads, so t[3] is cylinder 1, head 1: a
  // cut at +2 falls inside its five header bytes, one at +20 inside its first sector's data.
  // Setting the head of t[1] to 0 makes it a second track of cylinder 0, head 0.
  const Hostile cases[] = {
      {"header without end", SectorFormat::imd, [](Bytes& v, auto&) { v.resize(30); },
       "its ImageDisk header never ends"},
      {"cut in a track header", SectorFormat::imd, [](Bytes& v, auto& t) { v.resize(t[3] + 2); },
       "it is cut short in a track's header"},
      {"cut in a sector", SectorFormat::imd, [](Bytes& v, auto& t) { v.resize(t[3] + 20); },
       "it is cut short in its track of cylinder 1, head 1 (the ImageDisk file ends early)"},
      {"mode", SectorFormat::imd, [](Bytes& v, auto& t) { v[t[1]] = 9; },
       "its track of cylinder 0, head 1 has mode 9"},
      {"size code", SectorFormat::imd, [](Bytes& v, auto& t) { v[t[2] + 4] = 7; },
       "has sector size code 7, not one of ImageDisk's 0 to 6"},
      {"record type", SectorFormat::imd, [](Bytes& v, auto& t) { v[t[0] + 5 + 9] = 9; },
       "its sector 1 of cylinder 0, head 0 has record type 9"},
      {"head", SectorFormat::imd, [](Bytes& v, auto& t) { v[t[1] + 2] = 2; },
       "a track names head 2, where a floppy has heads 0 and 1"},
      {"cylinder", SectorFormat::imd, [](Bytes& v, auto& t) { v[t[2] + 1] = 120; },
       "a track names cylinder 120"},
      {"a track twice", SectorFormat::imd, [](Bytes& v, auto& t) { v[t[1] + 2] = 0; },
       "it holds the track of cylinder 0, head 0 twice"},
      {"no sector 1", SectorFormat::imd,
       [](Bytes& v, auto& t) { std::replace(v.begin() + t[0] + 5, v.begin() + t[0] + 14, 1, 77); },
       "its first track (cylinder 0, head 0) holds no sector 1"},
  };
  for (const Hostile& h : cases) check(h);
}

TEST_F(SectorImageHostileTest, TeleDiskDamageIsRefusedWithTheReason) {
  // Here a track header takes 4 bytes and a sector header 6, followed by a data length of 2, so
  // the first sector's storage method is at 4 + 6 + 2 = 12 from the track's start. t[4] and t[5]
  // are the two heads of cylinder 2. Dropping the last 4 bytes takes away the track header that
  // marks the end.
  const Hostile cases[] = {
      {"header CRC", SectorFormat::td0, [](Bytes& v, auto&) { v[10] ^= 1; },
       "its TeleDisk header is damaged (its CRC says"},
      {"no end mark", SectorFormat::td0, [](Bytes& v, auto&) { v.resize(v.size() - 4); },
       "cut short before its end-of-tracks mark (the TeleDisk file ends early)"},
      {"cut in a track", SectorFormat::td0, [](Bytes& v, auto& t) { v.resize(t[5] + 50); },
       "cut short in its track of cylinder 2, head 1"},
      {"data method", SectorFormat::td0, [](Bytes& v, auto& t) { v[t[0] + 4 + 6 + 2] = 5; },
       "its sector 1 of cylinder 0, head 0 is stored by method 5, not one of TeleDisk's 0 to 2"},
      {"cylinder", SectorFormat::td0, [](Bytes& v, auto& t) { v[t[4] + 1] = 120; },
       "a track names cylinder 120"},
      {"a later part of a set", SectorFormat::td0,
       [](Bytes& v, auto&) {
         // The part number counts from 0, so 1 is reported as part 2.
         v[2] = 1;
         fixHeaderCrc(v);
       },
       "it is part 2 of a TeleDisk image split over several files"},
      {"TeleDisk 1.x compression", SectorFormat::td0,
       [](Bytes& v, auto&) {
         // The lower-case signature says the data is compressed, and version byte 15, read as 1.5,
         // selects the older LZW instead of LZHUF. Both lie within the bytes the CRC covers.
         v[0] = 't';
         v[1] = 'd';
         v[4] = 15;
         fixHeaderCrc(v);
       },
       "it is compressed with the LZW of TeleDisk 1.5, which the intro does not read"},
      {"compressed stream ends early", SectorFormat::td0Advanced,
       [](Bytes& v, auto&) { v.resize(v.size() / 2); }, "(its compressed data ends early)"},
      {"compressed header CRC", SectorFormat::td0Advanced, [](Bytes& v, auto&) { v[11] ^= 0x40; },
       "its TeleDisk header is damaged"},
  };
  for (const Hostile& h : cases) check(h);
}

// A layout no floppy has, declared in a few bytes: refused before anything of its size
// is allocated.
TEST(SectorImageForgedTest, ALayoutLargerThanAnyFloppyIsRefused) {
  Bytes file = {'I', 'M', 'D', ' ', '1', '.', '1', '8', ':', '\r', '\n', 0x1A};
  // The value serves as cylinder and as head, so two tracks, (0, 0) and (1, 1), are enough to span
  // 2 cylinders and 2 heads. Size code 6 means 128 << 6 = 8192 bytes, which makes the declared
  // layout 2 * 2 * 255 * 8192 = 8355840 bytes.
  for (const std::uint8_t track : {std::uint8_t{0}, std::uint8_t{1}}) {
    for (const std::uint8_t b :
         {std::uint8_t{5}, track, track, std::uint8_t{255}, std::uint8_t{6}}) {
      file.push_back(b);
    }
    for (int s = 1; s <= 255; ++s) file.push_back(static_cast<std::uint8_t>(s));
    // A record of type 2 holds one byte that fills the whole sector, so the file stays at 12 + 2 *
    // (5 + 255 + 510) = 1552 bytes.
    for (int s = 1; s <= 255; ++s) file.insert(file.end(), {2, 0xE5});
  }
  EXPECT_EQ(failureOf(file),
            "its layout (2 cylinders, 2 heads, 255 sectors of 8192 bytes) is larger than any "
            "floppy");
}

// Sector data beyond what any floppy holds, in records of 8 KiB each that fit no place of
// the layout (a first track of one sector of 128 bytes): refused at the cap.
TEST(SectorImageForgedTest, MoreSectorDataThanAnyFloppyIsRefused) {
  Bytes file = {'I', 'M', 'D', ' ', '1', '.', '1', '8', ':', '\r', '\n', 0x1A};
  file.insert(file.end(), {5, 0, 0, 1, 0, 1, 2, 0xE5});
  // Tracks 1 to 3 become cylinder 0 head 1, cylinder 1 head 0 and cylinder 1 head 1, so none
  // repeats the first. Each carries 255 * 8192 = 2088960 bytes: two stay just below 4 MiB
  // (4194304), and the third goes over it within its first few records.
  for (int track = 1; track <= 3; ++track) {
    file.insert(file.end(), {5, static_cast<std::uint8_t>(track / 2),
                             static_cast<std::uint8_t>(track % 2), 255, 6});
    for (int s = 1; s <= 255; ++s) file.push_back(static_cast<std::uint8_t>(s));
    for (int s = 1; s <= 255; ++s) {
      file.push_back(1);
      file.insert(file.end(), 8192, 0xE5);
    }
  }
  EXPECT_EQ(failureOf(file), "it holds more sector data than any floppy (over 4 MiB)");
}

TEST(SectorImageForgedTest, TheFormatIsFoundByContentAlone) {
  Bytes teleDisk = {'T', 'D', 0, 0xC6, 0x15, 0x02, 0x04, 0x00, 0x00, 0x02, 0, 0};
  fixHeaderCrc(teleDisk);
  Bytes advanced = teleDisk;
  // The signature is among the bytes the CRC covers, so the copy needs a new one.
  advanced[0] = 't';
  advanced[1] = 'd';
  fixHeaderCrc(advanced);
  Bytes damagedHeader = teleDisk;
  // Still expected to be found as TeleDisk, so a wrong CRC alone must not turn the file into an
  // unknown one, while the text starting with TD must be told apart by other header bytes.
  damagedHeader[10] ^= 0xFF;
  Bytes textStartingWithTd = {'T', 'D', 'A', 'Y', ' ', 'i', 's', ' ', 'a', ' ', 'd', 'a', 'y'};
  Bytes bootSector(512);
  bootSector[0] = 0xEB;
  bootSector[1] = 0x3C;
  const std::string imd = "IMD 1.18: 01/02/1994 10:00:00\r\n\x1A";
  const struct {
    const char* what;
    Bytes head;
    SectorImageFormat format;
  } cases[] = {
      {"ImageDisk", Bytes(imd.begin(), imd.end()), SectorImageFormat::imageDisk},
      {"TeleDisk", teleDisk, SectorImageFormat::teleDisk},
      {"TeleDisk advanced", advanced, SectorImageFormat::teleDiskAdvanced},
      {"TeleDisk with a damaged header", damagedHeader, SectorImageFormat::teleDisk},
      {"text that starts with TD", textStartingWithTd, SectorImageFormat::none},
      {"a FAT boot sector", bootSector, SectorImageFormat::none},
      {"too short", Bytes{'T', 'D', 0}, SectorImageFormat::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sniffSectorImage(c.head), c.format) << c.what;
  }
}

}  // namespace
}  // namespace intro
