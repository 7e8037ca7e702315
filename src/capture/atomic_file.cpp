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

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  // A device or a pipe cannot be replaced by renaming, and a part file beside it (in
  // /dev, say) would be litter.
  direct_ = isSpecialFile(path_);
  partPath_ = direct_ ? path_ : path_ + ".part";
  fd_ = ::open(partPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
  if (!failure_) failure_ = Failure::ofErrno(errorNumber, path_);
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
    failure_ = Failure::ofErrno(errno, path_);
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
