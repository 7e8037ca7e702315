/*
 * Pushes bytes to a file descriptor until none are left or an error ends the attempt. FdSink adds
 * memory to this: its first failure is kept and answers later writes without touching the
 * descriptor.
 */
#include "terminal/byte_sink.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace intro {

Result<void> writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return Failure::ofErrno(ENOSPC);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{fd, POLLOUT, 0};
      // An interrupted poll leaves revents at 0, so it falls through to another write attempt.
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return Failure::ofErrno(errno);
      if (p.revents & POLLNVAL) return Failure::ofErrno(EBADF);
      // Tested even if POLLOUT is set too, so a hung-up descriptor ends the loop.
      if (p.revents & (POLLERR | POLLHUP)) return Failure::ofErrno(EPIPE);
      continue;
    }
    return Failure::ofErrno(errno);
  }
  return {};
}

Result<void> writeAll(int fd, std::span<const std::uint8_t> bytes) {
  return writeAll(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Result<void> FdSink::write(std::string_view bytes) {
  // Once a write failed the reader is gone (EPIPE, EIO): trying again only repeats it.
  if (lost_) return *lost_;
  Result<void> written = writeAll(fd_, bytes);
  if (!written) lost_ = written.failure();
  return written;
}

}  // namespace intro
