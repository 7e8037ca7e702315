// The page's disks: a floppy image, or the members of an archive the page has unpacked
// (its script reads ZIP's deflate with the browser's own DecompressionStream), read by
// the same disk room as the native -C: this adapter only hands the members over, the
// disk room's rules (disk/archive_members.h) do the rest. The page puts bytes into the
// buffer intro_input gives, then calls the function that reads them; texts come back as
// C strings.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/archive_members.h"
#include "disk/disk_contents.h"
#include "disk/disk_listing.h"
#include "web/browser_run.h"
#include "web/disk_page.h"
#include "web/memory_disk.h"

namespace intro {
namespace {

struct PageDisk {
  std::optional<ArchiveMembers> members;  // while the page hands them over
  std::optional<PlayedDisk> played;
  std::string text;  // the listing, or why the disk cannot be played
};

PageDisk disk;

// The reasons the page gives for a member it could not unpack, by their numbers.
std::string pageProblem(int problem) {
  switch (problem) {
    case 1:
      return "it is encrypted, and the page asks for no password";
    case 2:
      return "it is stored with a method the page does not read (PKZIP 1's Shrink, Reduce or "
             "Implode, or another); unpack the archive with unzip and open the files";
    case 3:
      return "it is larger than the page unpacks";
    default:
      return {};
  }
}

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

// A member: the input holds its name (nameSize bytes) and then its bytes (dataSize, when
// `unpacked`); `size` is its size in the archive, `date` and `time` its DOS stamp, and
// `problem` (when not 0) says the page could not unpack it: 1 encrypted, 2 a method it
// does not read, 3 larger than it unpacks. 0 when the archive cannot be played
// (intro_disk_text says why).
int intro_disk_member(std::uint32_t nameSize, std::uint32_t dataSize, double size, int date,
                      int time, int unpacked, int problem) {
  const std::span<const std::uint8_t> in = pageInput();
  if (nameSize > in.size() || dataSize > in.size() - nameSize) return 0;
  ArchiveMember member;
  member.name.assign(reinterpret_cast<const char*>(in.data()), nameSize);
  const bool isDirectory =
      !member.name.empty() && (member.name.back() == '/' || member.name.back() == '\\');
  member.kind = isDirectory ? ArchiveMember::Kind::directory : ArchiveMember::Kind::file;
  member.size = static_cast<std::uint64_t>(size);
  member.stamp = {static_cast<std::uint16_t>(date), static_cast<std::uint16_t>(time)};
  member.problem = pageProblem(problem);
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
      in.begin() + nameSize, in.begin() + nameSize + (unpacked ? dataSize : 0));
  member.open = [bytes, unpacked](const MemberFault& fault) -> FileSystem::OpenResult {
    if (!unpacked) {
      fault("the page unpacks only the files the intro reads");
      return {nullptr, IoFailure::os(dos::kAccessDenied)};
    }
    return {std::make_unique<MemoryFile>(*bytes), {}};
  };
  if (!disk.members) disk.members.emplace();
  if (Result<void> added = disk.members->add(std::move(member)); !added) {
    disk.text = added.failure().what;
    return 0;
  }
  return 1;
}

// Plays the members put so far, as the archive named by the input: the archive of one
// image as that image. 0 when they cannot be played (intro_disk_text says why).
int intro_disk_use_members(std::uint32_t size) {
  const std::string name = printableName(pageText(size));
  ArchiveMembers members = disk.members ? std::move(*disk.members) : ArchiveMembers();
  disk.members.reset();
  return play(std::move(members).contents("ZIP"), name);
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
