#pragma once
// A file that appears under its name only once it is complete. The bytes go to NAME.part
// beside it; commit() renames that over NAME, and every failure removes it, so a full
// disk never leaves a truncated file under the real name (nor destroys an old one).
// A NAME that exists and is no regular file (a pipe, /dev/stdout) is written directly.

#include <string>

#include "platform/byte_sink.h"

namespace intro {

class AtomicFile final : public ByteSink {
 public:
  // Creates (or truncates) NAME.part; error() tells when that failed.
  explicit AtomicFile(std::string path);
  ~AtomicFile() override;  // removes the part file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // False from the first failure on; the reason stays in error().
  bool write(std::string_view bytes) override;
  // Closes and renames; returns error(), empty on success. A failed file is removed.
  std::string commit();

  // "NAME: reason", or empty while all is well.
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  // Where the bytes go until commit(): NAME.part, or NAME itself when written directly.
  const std::string& partPath() const { return partPath_; }

 private:
  void failWith(int errorNumber);
  void discard();

  std::string path_;
  std::string partPath_;
  int fd_ = -1;
  std::string error_;
  bool committed_ = false;
  bool direct_ = false;
};

// Writes `bytes` to `path` through an AtomicFile; returns the error, empty on success.
std::string writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace intro
