#include "platform/byte_sink.h"

#include "platform/terminal.h"

namespace intro {

bool FdSink::write(std::string_view bytes) {
  // Once a write failed the reader is gone (EPIPE, EIO): trying again only repeats it.
  if (lost_) return false;
  if (!writeAll(fd_, bytes)) lost_ = true;
  return !lost_;
}

}  // namespace intro
