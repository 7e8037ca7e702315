// The page's disks: a floppy image or a ZIP (of a disk's files or of its image, every
// method), read by the same disk room as the native -C, the ZIP by its own ZIP reading
// (disk/zip_disk.h) with its own inflate. The page puts bytes into the buffer intro_input
// gives, then calls the function that reads them; texts come back as C strings.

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

struct PageDisk {
  std::optional<PlayedDisk> played;
  std::string text;  // the listing, or why the disk cannot be played
};

PageDisk disk;

int play(Result<DiskContents> contents, const std::string& name) {
  if (!contents) {
    disk.text = contents.failure().what;
    return 0;
  }
  Result<PlayedDisk> played = playDisk(std::move(*contents), name, std::nullopt);
  if (!played) {
    disk.text = played.failure().what;
    return 0;
  }
  played->summary.sha256 = "see the browser's own tools";
  disk.text = formatListing(played->summary);
  disk.played = std::move(*played);
  return 1;
}

}  // namespace
}  // namespace intro

using namespace intro;

extern "C" {

void intro_disk_reset() {
  disk = PageDisk{};
}

// The input is a name (nameSize bytes), then the bytes of a ZIP file (size). 0 when it
// cannot be played (intro_disk_text says why).
int intro_disk_use_zip(std::uint32_t nameSize, std::uint32_t size) {
  const std::span<const std::uint8_t> in = pageInput();
  if (nameSize > in.size() || size > in.size() - nameSize) return 0;
  const std::string name =
      printableName(std::string_view(reinterpret_cast<const char*>(in.data()), nameSize));
  auto bytes = std::make_shared<HeldImageBytes>(
      std::vector<std::uint8_t>(in.begin() + nameSize, in.begin() + nameSize + size));
  return play(readZipDisk(std::move(bytes)), name);
}

// The input is a name (nameSize bytes), then the bytes of a floppy image (raw, ImageDisk
// or TeleDisk). 0 when it is none (intro_disk_text says why).
int intro_disk_use_image(std::uint32_t nameSize, std::uint32_t size) {
  const std::span<const std::uint8_t> in = pageInput();
  if (nameSize > in.size() || size > in.size() - nameSize) return 0;
  const std::string name =
      printableName(std::string_view(reinterpret_cast<const char*>(in.data()), nameSize));
  Result<std::optional<DiskContents>> image =
      heldImageContents(std::make_shared<std::vector<std::uint8_t>>(in.begin() + nameSize,
                                                                    in.begin() + nameSize + size));
  if (image && !*image) {
    disk.text = "it is no disk image the intro reads";  // an article, then
    return 0;
  }
  return play(image ? Result<DiskContents>(std::move(**image)) : image.failure(), name);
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
