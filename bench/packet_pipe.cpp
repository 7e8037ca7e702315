#include "packet_pipe.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace intro::bench {

PacketPipe::PacketPipe() {
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds_) != 0) {
    throw std::system_error(errno, std::generic_category(), "socketpair");
  }
  // Room for a whole intro, so that no writer ever blocks on a reader that drains later.
  int size = 4 << 20;
  ::setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  ::setsockopt(fds_[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

PacketPipe::~PacketPipe() {
  for (int fd : fds_) {
    if (fd >= 0) ::close(fd);
  }
}

int PacketPipe::releaseWriteEnd() {
  const int fd = fds_[0];
  fds_[0] = -1;
  return fd;
}

WriteCount PacketPipe::drain() {
  WriteCount count;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::recv(fds_[1], buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n <= 0) break;  // 0: the writing end is closed
    count.bytes += static_cast<std::size_t>(n);
    ++count.writes;
  }
  return count;
}

}  // namespace intro::bench
