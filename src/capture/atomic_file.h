#pragma once
// A file that appears under its name only once it is complete. The bytes go to NAME.part
// beside it and are renamed over NAME at the end, and every failure removes what was
// written, so a full disk never leaves a truncated file under the real name (nor
// destroys an old one), nor does a signal that ends the program (see part_files.h). A NAME that
// exists and is no regular file (a pipe, /dev/stdout) is written directly.

#include <string>

#include "terminal/byte_sink.h"

namespace intro {

class AtomicFile final : public ByteSink {
 public:
  // Creates (or truncates) NAME.part; error() tells when that failed.
  explicit AtomicFile(std::string path);
  ~AtomicFile() override;  // a file that was not committed is removed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // False from the first failure on; the reason stays in error().
  bool write(std::string_view bytes) override;
  // Renames now, for a process that may be replaced before it ends: the file is under
  // its name as written so far, later writes still go into it, a later failure still
  // removes it. Returns error().
  std::string publish();
  // Closes (and renames, unless published). Returns error(), empty on success.
  std::string commit();

  // "NAME: reason", or empty while all is well.
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  // Where the bytes go until the rename: NAME.part, or NAME when written directly.
  const std::string& partPath() const { return partPath_; }

 private:
  void fail(int errorNumber);
  void abandon();  // closes and removes what was written

  std::string path_;
  std::string partPath_;
  int fd_ = -1;
  std::string error_;
  bool direct_ = false;
  bool published_ = false;
};

// Writes `bytes` to `path` through an AtomicFile; returns the error, empty on success.
std::string writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace intro
