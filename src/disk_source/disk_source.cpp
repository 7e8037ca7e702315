#include "disk_source/disk_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "disk/fat_volume.h"
#include "disk/sector_image.h"
#include "disk/zip_disk.h"
#include "disk_source/archive_disk.h"
#include "disk_source/file_digest.h"
#include "disk_source/zip_inflater.h"
#include "host/directory.h"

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
    if (offset > size_ || into.size() > size_ - offset) {
      return IoFailure::critical(critical::kSectorNotFound);
    }
    std::size_t done = 0;
    while (done < into.size()) {
      const ssize_t n =
          ::pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return ioFailureOfErrno(errno);
      // The file shrank under the reader: the sectors are gone.
      if (n == 0) return IoFailure::critical(critical::kSectorNotFound);
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

 private:
  int fd_;
  std::uint64_t size_;
};

// "PATH:/DIR" or, for an archive of images, "PATH:/IMAGE:/DIR": the file is the
// shortest prefix before a colon that is a file, where the whole is none.
void splitDiskPath(const std::string& given, std::string& path,
                   std::optional<std::string>& directory) {
  path = given;
  struct stat st {};
  if (::stat(given.c_str(), &st) == 0) return;
  for (std::size_t colon = given.find(':', 1); colon != std::string::npos;
       colon = given.find(':', colon + 1)) {
    if (::stat(given.substr(0, colon).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    path = given.substr(0, colon);
    directory = given.substr(colon + 1);
    return;
  }
}

// An ImageDisk or TeleDisk image, found by its first bytes and read whole (it is at most
// a few megabytes); none when the file is no such image.
Result<std::optional<DiskContents>> sectorImageOf(ImageBytes& file) {
  std::array<std::uint8_t, 12> head{};
  if (file.size() < head.size() || file.readAt(0, head) ||
      sniffSectorImage(head) == SectorImageFormat::none) {
    return std::optional<DiskContents>();
  }
  if (file.size() > kMaxSectorImageFile) {
    return Failure{"it starts as an ImageDisk or TeleDisk image, but at " +
                   std::to_string(file.size()) + " bytes it is larger than any of a floppy"};
  }
  std::vector<std::uint8_t> whole(static_cast<std::size_t>(file.size()));
  if (file.readAt(0, whole)) return Failure{"it cannot be read"};
  return sectorImageContents(whole);
}

// A floppy image compressed whole (.img.gz, .imd.xz), found by its content; none for a
// file that is not compressed or holds no image.
Result<std::optional<DiskContents>> compressedImageOf(const std::string& path) {
  Result<std::optional<Decompressed>> file = decompressedFile(path, kMaxSectorImageFile);
  if (!file) return file.failure();
  if (!*file) return std::optional<DiskContents>();
  Result<std::optional<DiskContents>> image = heldImageContents(
      std::make_shared<const std::vector<std::uint8_t>>(std::move((*file)->bytes)),
      (*file)->compressor);
  if (image && !*image) {
    return Failure{"it is compressed with " + (*file)->compressor +
                   ", and what it holds is no disk image the intro reads"};
  }
  return image;
}

// What the file at `path` holds as a disk. A FAT volume, by its parameter block or by a
// floppy's size and the media byte of its first FAT, comes before any archive format: an
// image whose first sector is all zeros would read as an empty tar.
Result<DiskContents> contentsOf(const std::string& path, const struct stat& st) {
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    return Failure{"it is no directory, disk image or archive"};
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Failure::ofErrno(errno);
  const off_t end = ::lseek(fd, 0, SEEK_END);
  auto bytes = std::make_unique<PosixImageBytes>(fd, end < 0 ? 0 : static_cast<std::uint64_t>(end));
  Result<std::optional<DiskContents>> sectors = sectorImageOf(*bytes);
  if (!sectors) return sectors.failure();
  if (*sectors) return std::move(**sectors);
  Result<std::unique_ptr<FatVolume>> volume = FatVolume::mount(*bytes);
  if (volume) return imageContents(std::move(bytes), std::move(*volume));
  // Every ZIP is read by the disk room's own ZIP reading, as the page reads it, whatever
  // its methods; libarchive the other formats.
  if (looksLikeZip(*bytes)) return readZipDisk(std::move(bytes), platformInflater());
  if (looksLikeArchive(path)) return readArchive(path);
  Result<std::optional<DiskContents>> compressed = compressedImageOf(path);
  if (!compressed) return compressed.failure();
  if (*compressed) return std::move(**compressed);
  return Failure{"it is no directory, archive or disk image the intro reads (" +
                 volume.failure().what + ")"};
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

Result<std::unique_ptr<OpenedDisk>> OpenedDisk::open(const std::optional<std::string>& given,
                                                     DiskUse use) {
  std::unique_ptr<OpenedDisk> opened(new OpenedDisk(given));
  if (!given) return opened;
  std::string path;
  std::optional<std::string> wanted;
  splitDiskPath(*given, path, wanted);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // A mistyped name is no directory that could not be entered.
    if (errno == ENOENT)
      return Failure{"cannot play " + printableName(*given) + ": it does not exist"};
    return Failure::ofErrno(errno, "cannot enter directory " + *given);
  }
  // A disk that is one file is read where it lies: the run stays where the user stands.
  if (S_ISDIR(st.st_mode)) {
    if (Result<void> entered = enterDirectory(*given); !entered) return entered.failure();
    return opened;
  }
  Result<DiskContents> contents = contentsOf(path, st);
  if (!contents)
    return Failure{"cannot play " + printableName(path) + ": " + contents.failure().what};
  Result<PlayedDisk> played = playDisk(std::move(*contents), path, wanted, use);
  if (!played) return played.failure();
  opened->disk_ = std::move(*played);
  return opened;
}

FileSystem::OpenResult OpenedDisk::openForReading(std::string_view name) {
  return disk_ ? disk_->files->openForReading(name) : here_.openForReading(name);
}

std::string OpenedDisk::where() const {
  return disk_ ? disk_->where : currentDirectory().value_or(".");
}

DiskSummary OpenedDisk::summary() const {
  if (disk_) return disk_->summary;
  DiskSummary summary = directorySummary(".");
  summary.path = given_.value_or(".");
  if (articleDirectories(summary.entries).empty()) summary.magazine = "none: no R2.ASC here";
  return summary;
}

std::string OpenedDisk::listing() const {
  DiskSummary summary = this->summary();
  if (disk_) {
    const Result<std::string> digest = sha256OfFile(disk_->file);
    summary.sha256 = digest ? *digest : digest.failure().what;
  }
  return formatListing(summary);
}

std::string OpenedDisk::explain(RunError error, const ModuleHost& host) {
  if (errorStepOf(error) != ErrorStep::any) {
    if (std::string fault = this->fault(); !fault.empty()) return fault;
  }
  ErrorContext context = errorContextHere(error, *this, host, from());
  if (from() == FilesFrom::diskFile) {
    context.directory = where();
    context.diskFile = diskName();
  }
  return explainError(error, context);
}

std::string OpenedDisk::fault() const {
  return disk_ ? faultLine(*disk_) : std::string();
}

}  // namespace intro
