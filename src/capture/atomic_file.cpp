#include "capture/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "terminal/byte_sink.h"
#include "terminal/part_files.h"

namespace intro {
namespace {

bool isSpecialFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// A part file of this process alone: created exclusively, under the first free name.
int createPartFile(const std::string& path, std::string& partPath) {
  const std::string stem = path + "." + std::to_string(::getpid());
  for (int attempt = 0;; ++attempt) {
    partPath = stem;
    if (attempt > 0) {
      partPath += '.';
      partPath += std::to_string(attempt);
    }
    partPath += ".part";
    const int fd = ::open(partPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST || attempt == 100) return fd;
  }
}

}  // namespace

bool namesDirectory(const std::string& path) {
  struct stat st {};
  return (!path.empty() && path.back() == '/') ||
         (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  if (path_ == kStandardOutputName) {
    // Its own descriptor, so that closing it leaves standard output open.
    direct_ = true;
    partPath_ = path_;
    fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) failure_ = Failure::ofErrno(errno, "standard output");
    return;
  }
  if (namesDirectory(path_)) {
    failure_ = Failure::ofErrno(EISDIR, path_);
    return;
  }
  // A device or a pipe cannot be replaced by renaming, and a part file beside it (in
  // /dev, say) would be litter.
  direct_ = isSpecialFile(path_);
  if (direct_) {
    partPath_ = path_;
    fd_ = ::open(partPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } else {
    fd_ = createPartFile(path_, partPath_);
  }
  if (fd_ < 0) {
    failure_ = Failure::ofErrno(errno, path_);
  } else if (!direct_) {
    removeOnSignal(partPath_);
  }
}

AtomicFile::~AtomicFile() {
  abandon();
}

void AtomicFile::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (!direct_) ::unlink(published_ ? path_.c_str() : partPath_.c_str());
  keepOnSignal(partPath_);
}

void AtomicFile::fail(int errorNumber) {
  if (!failure_) failure_ = Failure::ofErrno(errorNumber, shownName());
  abandon();
}

Result<void> AtomicFile::outcome() const {
  if (failure_) return *failure_;
  return {};
}

Result<void> AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0) return failure_ ? *failure_ : Failure::ofErrno(EBADF, path_);
  if (const Result<void> written = writeAll(fd_, bytes); !written) {
    fail(written.failure().errnoValue);
    return *failure_;
  }
  return {};
}

Result<void> AtomicFile::publish() {
  if (fd_ < 0 || published_ || direct_) return outcome();
  if (std::rename(partPath_.c_str(), path_.c_str()) != 0) {
    fail(errno);
  } else {
    published_ = true;
    keepOnSignal(partPath_);
  }
  return outcome();
}

Result<void> AtomicFile::commit() {
  if (fd_ < 0) return outcome();
  // close() is where some file systems first report that the data did not fit, so the
  // rename waits for it.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    failure_ = Failure::ofErrno(errno, shownName());
    if (!direct_) ::unlink(published_ ? path_.c_str() : partPath_.c_str());
    keepOnSignal(partPath_);
    return outcome();
  }
  if (!published_ && !direct_ && std::rename(partPath_.c_str(), path_.c_str()) != 0) {
    failure_ = Failure::ofErrno(errno, path_);
    ::unlink(partPath_.c_str());
  }
  keepOnSignal(partPath_);
  return outcome();
}

Result<void> writeFileAtomically(const std::string& path, std::string_view bytes) {
  AtomicFile file(path);
  // A failure stays in the file, and commit() gives it.
  static_cast<void>(file.write(bytes));
  return file.commit();
}

}  // namespace intro
