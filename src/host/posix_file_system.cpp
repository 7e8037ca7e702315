#include "host/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace intro {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { ::close(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  int fd() const { return fd_; }

  ReadResult read(std::span<std::uint8_t> into) override {
    for (;;) {
      const ssize_t n = ::read(fd_, into.data(), into.size());
      if (n >= 0) return {static_cast<std::size_t>(n), {}};
      if (errno == EINTR) continue;
      // A pipe or device without data yet counts as the end: nothing here may wait for
      // input.
      if (errno == EAGAIN) return {0, {}};
      return {0, ioFailureOfErrno(errno)};
    }
  }

 private:
  int fd_;
};

// Why a file that opened cannot be read as one, or 0 when it can.
int refusalOf(int fd, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // A terminal is the keyboard, whose keys belong to the main module: never read them.
  if (::isatty(fd) == 1) return EACCES;
  return 0;
}

FileSystem::OpenResult openExactly(const std::string& name) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer, nor reading a device for data.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {nullptr, ioFailureOfErrno(errno)};
  struct stat st {};
  const int refusal = ::fstat(fd, &st) != 0 ? errno : refusalOf(fd, st);
  if (refusal != 0) {
    ::close(fd);
    return {nullptr, ioFailureOfErrno(refusal)};
  }
  // Only a regular file may keep the reader waiting, and then only for the disk.
  if (S_ISREG(st.st_mode)) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return {std::make_unique<PosixInputFile>(fd), {}};
}

}  // namespace

IoFailure ioFailureOfErrno(int error) {
  switch (error) {
    case ENOENT:
      return IoFailure::os(dos::kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return IoFailure::os(dos::kPathNotFound);
    case EMFILE:
    case ENFILE:
      return IoFailure::os(dos::kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EROFS:
      return IoFailure::os(dos::kAccessDenied);
    case ENOMEM:
      return IoFailure::noMemory();
    case EIO:
      return IoFailure::critical(critical::kReadFault);
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return IoFailure::critical(critical::kDriveNotReady);
    default:
      return IoFailure::os(dos::kGeneralFailure);
  }
}

std::optional<std::string> findIgnoringCase(const std::string& directory, const std::string& name) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view candidate(entry->d_name);
    if (!equalsIgnoringCase(candidate, name)) continue;
    if (!best || candidate < *best) best = std::string(candidate);
  }
  ::closedir(dir);
  return best;
}

int descriptorOf(const InputFile& file) {
  const auto* posix = dynamic_cast<const PosixInputFile*>(&file);
  return posix ? posix->fd() : -1;
}

FileSystem::OpenResult PosixFileSystem::openForReading(std::string_view name) {
  const std::string exact(name);
  OpenResult result = openExactly(exact);
  const bool plainName = exact.find('/') == std::string::npos && !exact.empty();
  if (result.file || !plainName || result.failure.kind != IoFailure::Kind::os ||
      result.failure.code != dos::kFileNotFound) {
    return result;
  }
  if (auto other = findIgnoringCase(".", exact); other && *other != exact) {
    return openExactly(*other);
  }
  return result;
}

}  // namespace intro
