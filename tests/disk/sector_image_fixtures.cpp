/*
 * Makes ImageDisk and TeleDisk images from a raw one, has outside tools turn images back into raw,
 * and finds where tracks and sectors lie inside an image. The conversions go through files with
 * fixed names in the caller's temporary directory, so a later call replaces what an earlier one
 * left there. The two searches share one walker per format, which steps from record to record and
 * reports offsets through callbacks; each search passes an empty callback for the part it does not
 * want.
 */
#include "sector_image_fixtures.h"

#include <algorithm>

#include "lzhuf_encoder.h"

namespace intro::testing {
namespace {

// One walk over a normal image dsktrans wrote, calling `sector(cylinder, head, number,
// at)` with the offset of each sector's record and `track(at)` with each track's.
template <typename Track, typename Sector>
void walkImageDisk(const std::vector<std::uint8_t>& f, Track track, Sector sector) {
  // The track records start after the 0x1A that ends the text header. Without one, `at` lands past
  // the end and the loop does not run.
  std::size_t at = static_cast<std::size_t>(std::find(f.begin(), f.end(), 0x1A) - f.begin()) + 1;
  while (at + 5 <= f.size()) {
    track(at);
    const unsigned cylinder = f[at + 1];
    const unsigned flags = f[at + 2];
    const std::size_t count = f[at + 3];
    const std::size_t bytes = std::size_t{128} << f[at + 4];
    const std::size_t numbers = at + 5;
    // The sector numbers take one byte per sector, and flags 0x80 and 0x40 each add another map of
    // the same length. Nine sectors with neither flag put the first record 5 + 9 = 14 bytes after
    // the track's start.
    at = numbers + count * (1 + ((flags & 0x80) ? 1 : 0) + ((flags & 0x40) ? 1 : 0));
    for (std::size_t s = 0; s < count && at < f.size(); ++s) {
      // The last argument is the offset of the sector's number in the track's map, as the record
      // itself does not hold it.
      sector(cylinder, flags & 1, f[numbers + s], at, numbers + s);
      const std::uint8_t type = f[at];
      // Type 0 has nothing after it, other even types have a single byte, and odd types have the
      // whole sector: with size code 2, type 1 takes 1 + 512 bytes and type 2 takes 2.
      at += 1 + (type == 0 ? 0 : (type % 2 == 0 ? 1 : bytes));
    }
  }
}

// Needs an image in the normal form with its whole 12-byte header, because what follows the header
// is read as it stands. The cylinder and head reported are those in each sector's own header, not
// the track's, and the last argument is 0 because the number lies in the record, at + 2.
template <typename Track, typename Sector>
void walkTeleDisk(const std::vector<std::uint8_t>& f, Track track, Sector sector) {
  std::size_t at = 12;
  // The comment block has 10 bytes of its own before the text, whose length is at offset 2, low
  // byte first.
  if ((f[7] & 0x80) && at + 4 <= f.size()) at += 10 + (f[at + 2] | (f[at + 3] << 8));
  while (at < f.size() && f[at] != 0xFF) {
    track(at);
    const std::size_t count = f[at];
    at += 4;
    for (std::size_t s = 0; s < count && at + 6 <= f.size(); ++s) {
      sector(f[at], f[at + 1], f[at + 2], at, 0);
      // Only these sectors have a data block after their 6-byte header; its 2-byte length does not
      // count itself.
      const bool data = (f[at + 4] & 0x30) == 0 && f[at + 3] <= 6;
      at += 6;
      if (data && at + 2 <= f.size()) at += 2 + (f[at] | (f[at + 1] << 8));
    }
  }
}

std::optional<std::vector<std::uint8_t>> readBack(const std::string& command,
                                                  const std::filesystem::path& out) {
  // An output left by an earlier call would otherwise pass for this command's result.
  std::filesystem::remove(out);
  if (!run(command) || !std::filesystem::exists(out)) return std::nullopt;
  return readBytes(out);
}

}  // namespace

// Returns an empty vector when dsktrans fails. For the advanced form it writes a normal TeleDisk
// image first, then repacks it here.
std::vector<std::uint8_t> convertImage(const TempDir& dir, const std::filesystem::path& raw,
                                       SectorFormat format, const std::string& comment) {
  const std::filesystem::path out = dir.path / "converted";
  std::filesystem::remove(out);
  std::string command = "dsktrans -itype raw -otype ";
  command += format == SectorFormat::imd ? "imd" : "tele";
  if (!comment.empty()) {
    const std::filesystem::path text = dir.path / "comment.txt";
    writeBytes(text, {comment.begin(), comment.end()});
    command += " -comment @" + quoted(text);
  }
  if (!run(command + " " + quoted(raw) + " " + quoted(out))) return {};
  std::vector<std::uint8_t> image = readBytes(out);
  if (format == SectorFormat::td0Advanced && image.size() > 12) image = teleDiskAdvanced(image);
  return image;
}

// Both TeleDisk forms are passed as "td0", so nothing in the command tells floptool which one it
// gets.
std::optional<std::vector<std::uint8_t>> floptoolRaw(const TempDir& dir,
                                                     const std::vector<std::uint8_t>& image,
                                                     SectorFormat format) {
  const std::filesystem::path in = dir.path / "for-floptool";
  writeBytes(in, image);
  const std::filesystem::path out = dir.path / "from-floptool.img";
  return readBack(std::string("floptool flopconvert ") +
                      (format == SectorFormat::imd ? "imd" : "td0") + " pc " + quoted(in) + " " +
                      quoted(out),
                  out);
}

std::optional<std::vector<std::uint8_t>> dsktransRaw(const TempDir& dir,
                                                     const std::vector<std::uint8_t>& image,
                                                     SectorFormat format) {
  const std::filesystem::path in = dir.path / "for-dsktrans";
  writeBytes(in, image);
  const std::filesystem::path out = dir.path / "from-dsktrans.img";
  return readBack(std::string("dsktrans -itype ") + (format == SectorFormat::imd ? "imd" : "tele") +
                      " -otype raw " + quoted(in) + " " + quoted(out),
                  out);
}

std::optional<SectorPlace> findSector(const std::vector<std::uint8_t>& image, SectorFormat format,
                                      unsigned cylinder, unsigned head, unsigned sector) {
  std::optional<SectorPlace> found;
  auto match = [&](unsigned c, unsigned h, unsigned s, std::size_t at, std::size_t number) {
    // The walk cannot stop early, so `!found` keeps the first of several sectors with the same
    // address.
    if (!found && c == cylinder && h == head && s == sector) found = SectorPlace{at, number};
  };
  auto ignore = [](std::size_t) {};
  if (format == SectorFormat::imd) {
    walkImageDisk(image, ignore, match);
  } else {
    walkTeleDisk(image, ignore, match);
  }
  return found;
}

// Offsets come in file order, and TeleDisk's closing 0xFF is not counted as a track.
std::vector<std::size_t> trackStarts(const std::vector<std::uint8_t>& image, SectorFormat format) {
  std::vector<std::size_t> starts;
  auto track = [&](std::size_t at) { starts.push_back(at); };
  auto ignore = [](unsigned, unsigned, unsigned, std::size_t, std::size_t) {};
  if (format == SectorFormat::imd) {
    walkImageDisk(image, track, ignore);
  } else {
    walkTeleDisk(image, track, ignore);
  }
  return starts;
}

}  // namespace intro::testing
