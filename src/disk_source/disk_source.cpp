#include "disk_source/disk_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>

#include "disk/fat_volume.h"
#include "disk_source/archive_disk.h"
#include "disk_source/file_digest.h"
#include "host/posix_file_system.h"

namespace intro {
namespace {

// An image file, read with pread where it is needed.
class PosixImageBytes final : public ImageBytes {
 public:
  PosixImageBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixImageBytes() override { ::close(fd_); }
  PosixImageBytes(const PosixImageBytes&) = delete;
  PosixImageBytes& operator=(const PosixImageBytes&) = delete;

  std::uint64_t size() const override { return size_; }
  IoFailure readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset > size_ || into.size() > size_ - offset) return IoFailure::critical(kSectorNotFound);
    std::size_t done = 0;
    while (done < into.size()) {
      const ssize_t n =
          ::pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return ioFailureOfErrno(errno);
      // The file shrank under the reader: the sectors are gone.
      if (n == 0) return IoFailure::critical(kSectorNotFound);
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

 private:
  int fd_;
  std::uint64_t size_;
};

// A volume with what it reads from.
struct MountedImage {
  std::shared_ptr<ArchiveDisk> archive;  // the archive holding the image, if any
  std::unique_ptr<ImageBytes> bytes;
  std::unique_ptr<FatVolume> volume;
};

std::string imageKind(const FatGeometry& g) {
  return g.kindName() +
         (g.fromSize ? ", BPB missing or wrong: geometry taken from the size" : ", BPB as found");
}

void splitDiskPath(const std::string& given, std::string& path,
                   std::optional<std::string>& directory) {
  path = given;
  struct stat st {};
  if (::stat(given.c_str(), &st) == 0) return;
  const std::size_t colon = given.rfind(':');
  if (colon == std::string::npos || colon == 0) return;
  if (::stat(given.substr(0, colon).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
  path = given.substr(0, colon);
  directory = given.substr(colon + 1);
}

DiskOpening refuse(std::string why, bool usage = false) {
  DiskOpening o;
  o.refusal = std::move(why);
  o.usageError = usage;
  return o;
}

DiskOpening finish(const std::string& path, const std::optional<std::string>& wanted,
                   DiskSummary summary, std::shared_ptr<void> source,
                   const std::function<std::unique_ptr<DiskFileSystem>(const std::string&)>& at) {
  const Result<std::string> chosen =
      chooseMagazineDirectory(summary.entries, wanted, printableName(path));
  if (!chosen) return refuse(chosen.failure().what, true);
  DiskOpening o;
  OpenedDisk disk;
  summary.magazineDirectory = *chosen;
  disk.where = printableName(path) + (chosen->empty() ? "" : ":/" + printableName(*chosen));
  disk.files = at(*chosen);
  disk.summary = std::move(summary);
  disk.source = std::move(source);
  o.disk = std::move(disk);
  return o;
}

DiskOpening fromImage(const std::string& path, const std::optional<std::string>& wanted,
                      const std::shared_ptr<MountedImage>& image, const std::string& kind) {
  DiskSummary summary;
  summary.path = path;
  summary.kind = kind;
  summary.label = image->volume->label();
  summary.entries = image->volume->entries();
  FatVolume* volume = image->volume.get();
  return finish(path, wanted, std::move(summary), image,
                [volume](const std::string& d) { return volume->directory(d); });
}

DiskOpening fromArchive(const std::string& path, const std::optional<std::string>& wanted) {
  Result<std::unique_ptr<ArchiveDisk>> opened = openArchive(path);
  if (!opened) return refuse("cannot play " + printableName(path) + ": " + opened.failure().what);
  std::shared_ptr<ArchiveDisk> archive = std::move(*opened);
  if (archive->image()) {
    auto image = std::make_shared<MountedImage>();
    image->archive = archive;
    image->bytes = std::make_unique<SpanImageBytes>(*archive->image());
    Result<std::unique_ptr<FatVolume>> volume = FatVolume::mount(*image->bytes);
    if (volume) {
      image->volume = std::move(*volume);
      return fromImage(path, wanted, image,
                       imageKind(image->volume->geometry()) + ", in " + archive->formatName());
    }
  }
  DiskSummary summary;
  summary.path = path;
  summary.kind = archive->formatName();
  summary.entries = archive->entries();
  ArchiveDisk* raw = archive.get();
  return finish(path, wanted, std::move(summary), archive,
                [raw](const std::string& d) { return raw->directory(d); });
}

}  // namespace

DosStamp dosStampOf(std::int64_t secondsSinceEpoch) {
  const auto when = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm t{};
  if (localtime_r(&when, &t) == nullptr || t.tm_year < 80 || t.tm_year > 207) return {};
  return {static_cast<std::uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday),
          static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2))};
}

DiskSummary directorySummary(const std::string& path) {
  DiskSummary summary;
  summary.path = path;
  summary.kind = "directory";
  summary.sha256 = "none (a directory is no one file)";
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return summary;
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), d->d_name, &st, 0) != 0) continue;
    DiskEntry e;
    e.name = name;
    e.isDirectory = S_ISDIR(st.st_mode);
    e.size = e.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
    e.stamp = dosStampOf(st.st_mtime);
    summary.entries.push_back(e);
  }
  ::closedir(dir);
  std::sort(summary.entries.begin(), summary.entries.end(),
            [](const DiskEntry& a, const DiskEntry& b) { return a.name < b.name; });
  return summary;
}

DiskOpening openDisk(const std::string& given) {
  std::string path;
  std::optional<std::string> wanted;
  splitDiskPath(given, path, wanted);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return refuse("cannot enter directory " + given + ": " + std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) {
    DiskOpening o;
    o.isDirectory = true;
    return o;
  }
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    return refuse("cannot play " + printableName(path) +
                  ": it is no directory, disk image or archive");
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return refuse("cannot play " + printableName(path) + ": " + std::strerror(errno));
  const off_t end = ::lseek(fd, 0, SEEK_END);
  auto image = std::make_shared<MountedImage>();
  image->bytes =
      std::make_unique<PosixImageBytes>(fd, end < 0 ? 0 : static_cast<std::uint64_t>(end));
  Result<std::unique_ptr<FatVolume>> volume = FatVolume::mount(*image->bytes);
  // A sound parameter block is an image; an archive comes before a guess from the size.
  if (volume && !(*volume)->geometry().fromSize) {
    image->volume = std::move(*volume);
    return fromImage(path, wanted, image, imageKind(image->volume->geometry()));
  }
  if (looksLikeArchive(path)) return fromArchive(path, wanted);
  if (volume) {
    image->volume = std::move(*volume);
    return fromImage(path, wanted, image, imageKind(image->volume->geometry()));
  }
  return refuse("cannot play " + printableName(path) +
                ": it is no directory, archive or disk image the intro " + "reads (" +
                volume.failure().what + ")");
}

std::string diskListing(const std::optional<OpenedDisk>& disk, const std::string& given) {
  DiskSummary summary = disk ? disk->summary : directorySummary(".");
  if (!disk) summary.path = given;
  if (disk) {
    const Result<std::string> digest = sha256OfFile(summary.path);
    summary.sha256 = digest ? *digest : digest.failure().what;
  }
  return formatListing(summary);
}

std::string explainRunError(RunError error, const std::optional<OpenedDisk>& disk,
                            FileSystem& files, const ModuleHost& host) {
  if (disk && errorStepOf(error) != ErrorStep::any && !disk->files->lastFault().empty()) {
    const std::string& fault = disk->files->lastFault();
    const std::size_t colon = fault.find(": ");
    return printableName(fault.substr(0, colon)) + " in " + disk->where + fault.substr(colon);
  }
  ErrorContext context = errorContextHere(error, files, host,
                                          disk ? FilesFrom::diskFile : FilesFrom::currentDirectory);
  if (disk) context.directory = disk->where;
  return explainError(error, context);
}

}  // namespace intro
