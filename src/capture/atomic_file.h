#pragma once
// A file that appears under its name only once it is complete. The bytes go to a part
// file beside it, NAME.PID.part, of this process alone (NAME.PID.N.part where that is
// taken), and are renamed over NAME at the end, so two runs writing one NAME never share
// a part file and the later rename wins. Every failure removes what was written, so a
// full disk never leaves a truncated file under the real name (nor destroys an old
// one), nor does a signal that ends the program (see part_files.h). A NAME that exists
// and is no regular file (a pipe, /dev/stdout) is written directly, and "-" is standard
// output; a directory is refused as one.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/result.h"
#include "terminal/byte_sink.h"

namespace intro {

// The name that stands for standard output.
inline constexpr std::string_view kStandardOutputName = "-";

// Whether `path` names a directory: one that exists, or any name ending in '/'.
bool namesDirectory(const std::string& path);

class AtomicFile final : public ByteSink {
 public:
  // Creates the part file; failure() tells when that failed.
  explicit AtomicFile(std::string path);
  ~AtomicFile() override;  // a file that was not committed is removed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Fails from the first failure on, with the reason that also stays in failure().
  Result<void> write(std::string_view bytes) override;
  // Renames now, for a process that may be replaced before it ends: the file is under
  // its name as written so far, later writes still go into it, a later failure still
  // removes it.
  Result<void> publish();
  // Closes (and renames, unless published).
  Result<void> commit();

  // The first failure, "NAME: reason"; none while all is well.
  const std::optional<Failure>& failure() const { return failure_; }
  const std::string& path() const { return path_; }

 private:
  void fail(int errorNumber);  // keeps the first failure, removes what was written
  std::string shownName() const { return path_ == kStandardOutputName ? "standard output" : path_; }
  Result<void> outcome() const;
  void abandon();  // closes and removes what was written

  std::string path_;
  std::string partPath_;  // NAME.PID.part, or NAME when written directly
  int fd_ = -1;
  std::optional<Failure> failure_;
  bool direct_ = false;
  bool published_ = false;
};

// Writes `bytes` to `path` through an AtomicFile.
Result<void> writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace intro
