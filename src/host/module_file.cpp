#include "host/module_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/file_copy.h"
#include "runtime/run_error.h"
#include "terminal/byte_sink.h"

namespace intro {
namespace {

// Kernels from 6.3 on can make memory files non-executable by default; older ones refuse
// the flag, which is harmless to retry without.
#ifdef MFD_EXEC
constexpr unsigned kMfdExec = MFD_EXEC;
#else
constexpr unsigned kMfdExec = 0x0010U;
#endif

int memoryFile(ModuleFile::Use use, const char* name) {
  const unsigned flags =
      MFD_CLOEXEC | MFD_ALLOW_SEALING | (use == ModuleFile::Use::code ? kMfdExec : 0U);
  int fd = ::memfd_create(name, flags);
  if (fd < 0 && errno == EINVAL && (flags & kMfdExec) != 0) {
    fd = ::memfd_create(name, flags & ~kMfdExec);
  }
  if (fd < 0) failModuleStart(errno);
  return fd;
}

// The same file opened for reading only, or -1 where /proc is missing.
int reopenForReading(int fd) {
  return ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
}

bool inMemory(const struct statfs& fs) {
  return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}

// An unlinked temporary file on a disk, with a second descriptor that only reads it (the
// start needs a file nobody holds open for writing); false where no folder serves.
bool temporaryFile(ModuleFile::Use use, int& fd, int& readOnly) {
  const char* given = std::getenv("TMPDIR");
  const std::string folders[] = {given && given[0] == '/' ? given : "", "/tmp", "/var/tmp"};
  const mode_t mode = use == ModuleFile::Use::code ? 0700 : 0600;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const int made = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (made < 0) continue;
    struct statfs fs {};
    struct statvfs vfs {};
    // The mode as asked, whatever the umask: the kernel starts only what may be executed.
    const bool serves = ::fchmod(made, mode) == 0 && ::fstatfs(made, &fs) == 0 && !inMemory(fs) &&
                        (use == ModuleFile::Use::image ||
                         (::fstatvfs(made, &vfs) == 0 && (vfs.f_flag & ST_NOEXEC) == 0));
    const int reading = serves ? reopenForReading(made) : -1;
    if (reading >= 0) {
      fd = made;
      readOnly = reading;
      return true;
    }
    ::close(made);
  }
  return false;
}

void seekOrFail(int fd, std::uint64_t at) {
  if (::lseek(fd, static_cast<off_t>(at), SEEK_SET) < 0) failModuleStart(errno);
}

void writeAllOrFail(int fd, std::span<const std::uint8_t> bytes) {
  if (const Result<void> written = writeAll(fd, bytes); !written) {
    failModuleStart(written.failure().errnoValue != 0 ? written.failure().errnoValue : ENOSPC);
  }
}

}  // namespace

[[noreturn]] void failModuleStart(int error) {
  switch (error) {
    case ENOMEM:
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
    case EMFILE:
    case ENFILE:
      fail(err::kOutOfMemory);
    default:
      fail(err::kModuleNotFit);
  }
}

ModuleFile::ModuleFile(Use use, const char* name, std::uint64_t bytes) : use_(use), name_(name) {
  if (bytes > kMemoryFileBytes) {
    triedDisk_ = true;
    if (temporaryFile(use_, fd_, readOnly_)) return;
  }
  fd_ = memoryFile(use_, name_);
}

ModuleFile::~ModuleFile() {
  if (fd_ >= 0) ::close(fd_);
  if (readOnly_ >= 0) ::close(readOnly_);
}

void ModuleFile::reserve(std::uint64_t bytes) {
  if (bytes > kMemoryFileBytes && !onDisk() && !triedDisk_) moveToDisk();
}

void ModuleFile::moveToDisk() {
  triedDisk_ = true;
  int disk = -1;
  int reading = -1;
  if (!temporaryFile(use_, disk, reading)) return;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } memory{std::exchange(fd_, disk)};
  readOnly_ = reading;
  // As long as the memory file, and what it holds copied but for its runs of zeros.
  struct stat st {};
  if (::fstat(memory.fd, &st) != 0 || ::ftruncate(fd_, st.st_size) != 0) failModuleStart(errno);
  std::uint8_t chunk[64 * 1024];
  for (off_t at = 0; at < st.st_size;) {
    const ssize_t n = ::pread(memory.fd, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failModuleStart(n < 0 ? errno : EIO);
    const std::span<const std::uint8_t> got(chunk, static_cast<std::size_t>(n));
    if (!isAllZeros(got)) writeAt(got, static_cast<std::uint64_t>(at));
    at += n;
  }
}

// NOLINTNEXTLINE(readability-make-member-function-const): it writes the file it holds
std::uint64_t ModuleFile::copyAt(InputFile& from, std::uint64_t size, std::uint64_t at) {
  seekOrFail(fd_, at);
  return copyIntoFile(fd_, from, size);
}

// NOLINTNEXTLINE(readability-make-member-function-const): it writes the file it holds
void ModuleFile::writeAt(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  seekOrFail(fd_, at);
  writeAllOrFail(fd_, bytes);
}

std::size_t ModuleFile::readStart(std::span<std::uint8_t> into) const {
  const ssize_t n = ::pread(fd_, into.data(), into.size(), 0);
  if (n < 0) failModuleStart(errno);
  return static_cast<std::size_t>(n);
}

int ModuleFile::finish() {
  if (!onDisk()) {
    constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
    if (::fcntl(fd_, F_ADD_SEALS, kSeals) != 0) failModuleStart(errno);
    // The seals already refuse every write; a descriptor opened for reading only says so
    // to the module as well. Where /proc is missing the sealed descriptor serves.
    readOnly_ = reopenForReading(fd_);
    if (readOnly_ < 0) {
      seekOrFail(fd_, 0);
      return std::exchange(fd_, -1);
    }
  }
  // The last descriptor that could write goes, so that the kernel will start the file.
  ::close(std::exchange(fd_, -1));
  return std::exchange(readOnly_, -1);
}

}  // namespace intro
