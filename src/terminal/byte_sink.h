#pragma once
// Where terminal bytes go: the terminal itself, a recording file, or both at once.

#include <string_view>

namespace intro {

// Writes all of `bytes` to `fd`, looping over short writes, EINTR and EAGAIN. False when
// the reader is gone or the write failed (EPIPE, EIO, ENOSPC, ...); errno tells which.
bool writeAll(int fd, std::string_view bytes);

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes`. False when nobody takes them any more (the terminal went away,
  // the file could not be written); later writes are then dropped.
  virtual bool write(std::string_view bytes) = 0;
};

// A file descriptor, usually the terminal. Short writes, EINTR and EAGAIN are retried.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool write(std::string_view bytes) override;

 private:
  int fd_;
  bool lost_ = false;
};

}  // namespace intro
