#include "capture/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    error_ = path_ + ": " + std::strerror(errno);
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
  if (error_.empty()) error_ = path_ + ": " + std::strerror(errorNumber);
  abandon();
}

bool AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0) return false;
  // writeAll leaves errno as the failing write set it.
  if (!writeAll(fd_, bytes)) fail(errno != 0 ? errno : EIO);
  return fd_ >= 0;
}

std::string AtomicFile::publish() {
  if (fd_ < 0 || published_ || direct_) return error_;
  if (std::rename(partPath_.c_str(), path_.c_str()) != 0) {
    fail(errno);
  } else {
    published_ = true;
    keepOnSignal(partPath_);
  }
  return error_;
}

std::string AtomicFile::commit() {
  if (fd_ < 0) return error_;
  // close() is where some file systems first report that the data did not fit, so the
  // rename waits for it.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    error_ = path_ + ": " + std::strerror(errno);
    if (!direct_) ::unlink(published_ ? path_.c_str() : partPath_.c_str());
  } else if (!published_ && !direct_ && std::rename(partPath_.c_str(), path_.c_str()) != 0) {
    error_ = path_ + ": " + std::strerror(errno);
    ::unlink(partPath_.c_str());
  }
  keepOnSignal(partPath_);
  return error_;
}

std::string writeFileAtomically(const std::string& path, std::string_view bytes) {
  AtomicFile file(path);
  file.write(bytes);
  return file.commit();
}

}  // namespace intro
