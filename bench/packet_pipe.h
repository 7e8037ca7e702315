#pragma once
// A connected pair of sequenced-packet sockets standing in for a terminal: every write()
// on the writing end arrives as one packet, so the reader counts bytes and write calls.

#include <cstddef>

namespace intro::bench {

struct WriteCount {
  std::size_t bytes = 0;
  std::size_t writes = 0;
  WriteCount& operator+=(const WriteCount& o) {
    bytes += o.bytes;
    writes += o.writes;
    return *this;
  }
};

class PacketPipe {
 public:
  PacketPipe();  // throws std::system_error
  ~PacketPipe();
  PacketPipe(const PacketPipe&) = delete;
  PacketPipe& operator=(const PacketPipe&) = delete;

  int writeEnd() const { return fds_[0]; }
  // Hands the writing end over (to a FILE* that will close it).
  int releaseWriteEnd();
  // Everything written since the last call.
  WriteCount drain();

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace intro::bench
