// The page's disks: a floppy image (raw, ImageDisk or TeleDisk) or a ZIP (of a disk's
// files, of its image or of a set of them, also one that extracts itself; every method),
// read by the same disk room as the native -C, the ZIP by its own ZIP reading
// (disk/zip_disk.h) with its own inflate, the archive's rules by archive_members.h. The
// page puts bytes into the buffer intro_input gives, then calls the function that reads
// them; texts come back as C strings.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/disk_contents.h"
#include "disk/disk_listing.h"
#include "disk/sha256.h"
#include "disk/zip_disk.h"
#include "web/browser_run.h"
#include "web/disk_page.h"

namespace intro {
namespace {

// What the page is told of a file it hands over.
enum Use : int {
  kCannotPlay = -1,  // a disk, which cannot be played: intro_disk_text says why
  kNoDisk = 0,       // no disk (an article, then)
  kPlays = 1,        // a disk, played by intro_run_disk
  kChoose = 2,       // a set of images of which none was named: intro_disk_text lists them
};

struct PageDisk {
  std::optional<PlayedDisk> played;
  // The listing, why the disk cannot be played, or, of a set, what it holds and then
  // each image's member on a line of its own.
  std::string text;
};

PageDisk disk;

int refuse(const Failure& failure) {
  disk.text = failure.what;
  return kCannotPlay;
}

// `wanted` names one image of a set, and may go on to its directory ("/DISK2.IMG:/DIR"),
// as -C set.zip:/DISK2.IMG:/DIR does.
int play(Result<DiskContents> contents, const std::string& name,
         const std::optional<std::string>& wanted) {
  if (!contents) return refuse(contents.failure());
  // A set without a name is the visitor's to choose from, not a fault of the disk.
  if (contents->image && !wanted) {
    disk.text = name + " holds " + imagesWithoutArticle(contents->summary);
    for (const DiskSummary::HeldImage& held : contents->summary.images) {
      disk.text += "\n/" + printableName(held.path);
    }
    return kChoose;
  }
  Result<PlayedDisk> played = playDisk(std::move(*contents), name, wanted);
  if (!played) return refuse(played.failure());
  played->summary.sha256 = "see the browser's own tools";
  disk.text = formatListing(played->summary);
  disk.played = std::move(*played);
  return kPlays;
}

// The input as the page lays it out: the file's name (nameSize bytes), its bytes (size),
// then the image of a set it names (wantedSize, 0 for none). None when the sizes do not
// fit the input.
struct Given {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> wanted;
};

std::optional<Given> given(std::uint32_t nameSize, std::uint32_t size, std::uint32_t wantedSize) {
  const std::span<const std::uint8_t> in = pageInput();
  if (nameSize > in.size() || size > in.size() - nameSize ||
      wantedSize > in.size() - nameSize - size) {
    return std::nullopt;
  }
  const auto text = [&](std::size_t at, std::size_t length) {
    return std::string(reinterpret_cast<const char*>(in.data()) + at, length);
  };
  Given g{printableName(text(0, nameSize)),
          std::vector<std::uint8_t>(in.begin() + nameSize, in.begin() + nameSize + size),
          std::nullopt};
  if (wantedSize) g.wanted = text(nameSize + size, wantedSize);
  return g;
}

}  // namespace
}  // namespace intro

using namespace intro;

extern "C" {

void intro_disk_reset() {
  disk = PageDisk{};
}

// The input is a name, the bytes of a ZIP file (or of a program with a ZIP appended),
// and the image of a set it names (see given()). 1 when it plays, -1 when it cannot be
// played and 2 when it is a set to choose from (intro_disk_text says why or which).
int intro_disk_use_zip(std::uint32_t nameSize, std::uint32_t size, std::uint32_t wantedSize) {
  std::optional<Given> g = given(nameSize, size, wantedSize);
  if (!g) return kCannotPlay;
  auto bytes = std::make_shared<HeldImageBytes>(std::move(g->bytes));
  return play(readZipDisk(std::move(bytes)), g->name, g->wanted);
}

// The input is a name, the bytes of a floppy image (raw, ImageDisk or TeleDisk) and
// what it names inside (see given()). 1 when it plays, 0 when it is no disk image, -1
// when it is one that cannot be played, a damaged ImageDisk or TeleDisk image among them
// (intro_disk_text says why).
int intro_disk_use_image(std::uint32_t nameSize, std::uint32_t size, std::uint32_t wantedSize) {
  std::optional<Given> g = given(nameSize, size, wantedSize);
  if (!g) return kCannotPlay;
  Result<std::optional<DiskContents>> image =
      heldImageContents(std::make_shared<std::vector<std::uint8_t>>(std::move(g->bytes)));
  if (image && !*image) {
    disk.text = "it is no disk image the intro reads";  // an article, then
    return kNoDisk;
  }
  return play(image ? Result<DiskContents>(std::move(**image)) : image.failure(), g->name,
              g->wanted);
}

// The listing of the disk in use, or why it cannot be played.
const char* intro_disk_text() {
  return disk.text.c_str();
}

// The SHA-256 of the input's first `size` bytes (the file as the visitor gave it), as
// --list gives it: the disk room's, so the page and the terminal compute it alike.
const char* intro_disk_sha256(std::uint32_t size) {
  static std::string hex;
  const std::span<const std::uint8_t> in = pageInput();
  hex = sha256Hex(in.first(std::min<std::size_t>(size, in.size())));
  return hex.c_str();
}

// Runs the intro on the disk in use; the number of frames, 0 without a disk.
int intro_run_disk() {
  if (!disk.played) return 0;
  return runPage(runInBrowser(*disk.played->files, pageDisplayKind()));
}

// After a run that failed on the disk's own fault: "R2.ASC in issue.img: why", else "".
const char* intro_disk_fault() {
  static std::string line;
  line = disk.played ? faultLine(*disk.played) : std::string();
  return line.c_str();
}

}  // extern "C"
