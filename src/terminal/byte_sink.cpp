#include "terminal/byte_sink.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace intro {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
      continue;
    }
    return false;
  }
  return true;
}

bool FdSink::write(std::string_view bytes) {
  // Once a write failed the reader is gone (EPIPE, EIO): trying again only repeats it.
  if (lost_) return false;
  if (!writeAll(fd_, bytes)) lost_ = true;
  return !lost_;
}

}  // namespace intro
