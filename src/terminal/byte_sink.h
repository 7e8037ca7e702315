#pragma once
// Where terminal bytes go: the terminal itself, a recording file, or both at once.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runtime/result.h"

namespace intro {

// Writes all of `bytes` to `fd`, looping over short writes, EINTR and EAGAIN. Fails when
// the reader is gone or the write failed (EPIPE, EIO, ENOSPC, ...), with that errno; a
// write that takes nothing counts as ENOSPC.
Result<void> writeAll(int fd, std::string_view bytes);
Result<void> writeAll(int fd, std::span<const std::uint8_t> bytes);

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes`. Fails when nobody takes them any more (the terminal went away,
  // the file could not be written), with the reason; later writes are then dropped and
  // fail the same way.
  virtual Result<void> write(std::string_view bytes) = 0;
};

// A file descriptor, usually the terminal. Short writes, EINTR and EAGAIN are retried.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  Result<void> write(std::string_view bytes) override;

 private:
  int fd_;
  std::optional<Failure> lost_;
};

}  // namespace intro
