// The page's disks: a floppy image, or the members of an archive the page has unpacked
// (its script reads ZIP's deflate with the browser's own DecompressionStream), read by
// the same disk room as the native -C. The page puts bytes into the buffer intro_input
// gives, then calls the function that reads them; texts come back as C strings.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/disk_listing.h"
#include "disk/fat_volume.h"
#include "web/browser_run.h"
#include "web/disk_page.h"
#include "web/memory_disk.h"

namespace intro {
namespace {

constexpr int kFileNotFound = 2;
constexpr int kAccessDenied = 5;

// Members held in memory, by their path on the disk.
struct Member {
  DiskEntry entry;
  std::optional<std::vector<std::uint8_t>> bytes;  // none: not unpacked by the page
};

class MemberDirectory final : public DiskFileSystem {
 public:
  MemberDirectory(const std::vector<Member>& members, std::string path, std::string disk)
      : members_(members), path_(std::move(path)), disk_(std::move(disk)) {}
  OpenResult openForReading(std::string_view name) override {
    for (const Member& m : members_) {
      if (m.entry.directory != path_ || !sameDosName(m.entry.name, name)) continue;
      if (m.entry.isDirectory) return {nullptr, IoFailure::os(kAccessDenied)};
      if (!m.bytes) {
        note()->fault = m.entry.name + ": " + m.entry.problem;
        return {nullptr, IoFailure::os(kAccessDenied)};
      }
      return {std::make_unique<MemoryFile>(*m.bytes), {}};
    }
    return {nullptr, IoFailure::os(kFileNotFound)};
  }

 private:
  const std::vector<Member>& members_;
  std::string path_;
  std::string disk_;
};

struct PageDisk {
  std::vector<Member> members;
  std::vector<std::uint8_t> imageBytes;
  std::unique_ptr<SpanImageBytes> image;
  std::unique_ptr<FatVolume> volume;
  std::unique_ptr<DiskFileSystem> files;
  std::string where;
  std::string text;  // the listing, or why the disk cannot be played
};

PageDisk disk;

void addDirectories(const std::string& directory) {
  if (directory.empty()) return;
  for (const Member& m : disk.members) {
    if (m.entry.isDirectory && m.entry.path() == directory) return;
  }
  const std::size_t slash = directory.rfind('/');
  addDirectories(slash == std::string::npos ? "" : directory.substr(0, slash));
  Member m;
  m.entry.directory = slash == std::string::npos ? "" : directory.substr(0, slash);
  m.entry.name = slash == std::string::npos ? directory : directory.substr(slash + 1);
  m.entry.isDirectory = true;
  disk.members.push_back(m);
}

bool choose(DiskSummary& summary, const std::string& name, auto&& at) {
  const Result<std::string> chosen = chooseMagazineDirectory(summary.entries, {}, name);
  if (!chosen) {
    disk.text = chosen.failure().what;
    return false;
  }
  summary.magazineDirectory = *chosen;
  disk.where = name + (chosen->empty() ? "" : ":/" + printableName(*chosen));
  disk.files = at(*chosen);
  disk.text = formatListing(summary);
  return true;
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
// does not read, 3 larger than it unpacks. 0 when its name climbs out of the archive or
// is there twice.
int intro_disk_member(std::uint32_t nameSize, std::uint32_t dataSize, double size, int date,
                      int time, int unpacked, int problem) {
  const std::span<const std::uint8_t> in = pageInput();
  if (nameSize > in.size() || dataSize > in.size() - nameSize) return 0;
  const std::string raw(reinterpret_cast<const char*>(in.data()), nameSize);
  const std::string path = archiveMemberPath(raw);
  if (path.empty()) {
    disk.text = "its member " + printableName(raw) + " names a place outside the archive";
    return 0;
  }
  const bool isDirectory = raw.back() == '/' || raw.back() == '\\';
  for (const Member& m : disk.members) {
    if (sameDosName(m.entry.path(), path) && !(isDirectory && m.entry.isDirectory)) {
      disk.text = "it holds two members named " + printableName(path) +
                  " (ignoring case), and a DOS disk holds one";
      return 0;
    }
  }
  const std::size_t slash = path.rfind('/');
  addDirectories(slash == std::string::npos ? "" : path.substr(0, slash));
  Member m;
  m.entry.directory = slash == std::string::npos ? "" : path.substr(0, slash);
  m.entry.name = slash == std::string::npos ? path : path.substr(slash + 1);
  m.entry.isDirectory = isDirectory;
  m.entry.size = static_cast<std::uint64_t>(size);
  m.entry.stamp = {static_cast<std::uint16_t>(date), static_cast<std::uint16_t>(time)};
  static constexpr const char* kProblems[] = {
      "", "it is encrypted, and the page asks for no password",
      ("it is stored with a method the page does not read (PKZIP 1's Shrink, Reduce or "
       "Implode, or another); unpack the archive with unzip and open the files"),
      "it is larger than the page unpacks"};
  if (problem > 0 && problem < 4) m.entry.problem = kProblems[problem];
  if (unpacked && !isDirectory)
    m.bytes.emplace(in.begin() + nameSize, in.begin() + nameSize + dataSize);
  for (Member& known : disk.members) {
    if (isDirectory && known.entry.isDirectory && known.entry.path() == path) {
      known.entry.stamp = m.entry.stamp;
      return 1;
    }
  }
  disk.members.push_back(std::move(m));
  return 1;
}

// Plays the members put so far, as the archive named by the input; 0 when they cannot be
// played (intro_disk_text says why).
int intro_disk_use_members(std::uint32_t size) {
  const std::string name = printableName(pageText(size));
  DiskSummary summary;
  summary.path = name;
  summary.kind = "ZIP";
  summary.sha256 = "see the browser's own tools";
  for (const Member& m : disk.members) summary.entries.push_back(m.entry);
  return choose(summary, name,
                [](const std::string& d) {
                  return std::make_unique<MemberDirectory>(disk.members, d, disk.where);
                })
             ? 1
             : 0;
}

// The input is a name (nameSize bytes), then the bytes of a floppy image; `inArchive`
// names the archive kind it came in, when it did. 0 when it is no FAT volume.
int intro_disk_use_image(std::uint32_t nameSize, std::uint32_t size, int inZip) {
  const std::span<const std::uint8_t> in = pageInput();
  if (nameSize > in.size() || size > in.size() - nameSize) return 0;
  const std::string name =
      printableName(std::string_view(reinterpret_cast<const char*>(in.data()), nameSize));
  disk.imageBytes.assign(in.begin() + nameSize, in.begin() + nameSize + size);
  disk.image = std::make_unique<SpanImageBytes>(disk.imageBytes);
  Result<std::unique_ptr<FatVolume>> volume = FatVolume::mount(*disk.image);
  if (!volume) {
    disk.text = volume.failure().what;
    return 0;
  }
  disk.volume = std::move(*volume);
  const FatGeometry& g = disk.volume->geometry();
  DiskSummary summary;
  summary.path = name;
  summary.kind =
      g.kindName() +
      (g.fromSize ? ", BPB missing or wrong: geometry taken from the size" : ", BPB as found") +
      (inZip ? ", in ZIP" : "");
  summary.label = disk.volume->label();
  summary.sha256 = "see the browser's own tools";
  summary.entries = disk.volume->entries();
  return choose(summary, name, [](const std::string& d) { return disk.volume->directory(d); }) ? 1
                                                                                               : 0;
}

// The listing of the disk in use, or why it cannot be played.
const char* intro_disk_text() {
  return disk.text.c_str();
}

// Runs the intro on the disk in use; the number of frames, 0 without a disk.
int intro_run_disk() {
  if (!disk.files) return 0;
  return runPage(runInBrowser(*disk.files, pageDisplayKind()));
}

// After a run that failed on the disk's own fault: "R2.ASC in issue.img: why", else "".
const char* intro_disk_fault() {
  static std::string line;
  line.clear();
  if (disk.files && !disk.files->lastFault().empty()) {
    const std::string& fault = disk.files->lastFault();
    const std::size_t colon = fault.find(": ");
    line = printableName(fault.substr(0, colon)) + " in " + disk.where +
           (colon == std::string::npos ? "" : fault.substr(colon));
  }
  return line.c_str();
}

}  // extern "C"
