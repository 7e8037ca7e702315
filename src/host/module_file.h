#pragma once
// The file a main module's code, or its hand-over image, is built in before the start.
// It has no name at any time, so nothing can be put in its place between the check and
// the start, and once finished nobody can write it. Its bytes never pass through this
// process's memory as a whole, and a large module costs no memory of its size:
//
//   - up to kMemoryFileBytes it is an anonymous memory file inside the kernel (sealed
//     when finished);
//   - past that, an unlinked temporary file (O_TMPFILE) in the first of $TMPDIR, /tmp and
//     /var/tmp that lies on a disk (not tmpfs or ramfs), and for the code that allows
//     programs to start from it (not mounted noexec), reopened read-only when finished;
//     where there is none, a memory file after all, of the part's size (error 7 where
//     the kernel has no more);
//   - either way a run of zeros from an archive or an image is left a hole, which takes
//     neither memory nor disk.
//
// A shortage of memory, disk space or descriptors raises error 7; anything else the
// kernel refuses, 206 (the module cannot be started here).

#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/file_system.h"

namespace intro {

// Raises what the failure `error` of the kernel means for the start: error 7 for a
// shortage of memory, disk space or descriptors, 206 for anything else.
[[noreturn]] void failModuleStart(int error);

inline constexpr std::uint64_t kMemoryFileBytes = std::uint64_t{16} << 20;

class ModuleFile {
 public:
  enum class Use { code, image };

  // A file for `use` named `name` (as /proc shows a memory file), that is to hold
  // `bytes`.
  ModuleFile(Use use, const char* name, std::uint64_t bytes);
  ~ModuleFile();
  ModuleFile(const ModuleFile&) = delete;
  ModuleFile& operator=(const ModuleFile&) = delete;

  // Makes it ready to hold `bytes`: a memory file that is to grow past kMemoryFileBytes
  // moves to disk first, with what it holds.
  void reserve(std::uint64_t bytes);
  // The next `size` bytes of `from`, copied to offset `at` by copyIntoFile; how many
  // there were.
  // They change the file, not the object; not const, though the compiler would allow it.
  std::uint64_t copyAt(InputFile& from, std::uint64_t size,
                       std::uint64_t at);  // NOLINT(readability-make-member-function-const)
  void writeAt(std::span<const std::uint8_t> bytes,
               std::uint64_t at);  // NOLINT(readability-make-member-function-const)
  // Its first bytes, for telling what the code is.
  std::size_t readStart(std::span<std::uint8_t> into) const;
  // Nobody can write it any more: its descriptor, read-only where /proc lets it be
  // reopened so, at offset 0, closed on exec; the caller owns it.
  int finish();
  // Whether it lies on disk rather than in memory.
  bool onDisk() const { return readOnly_ >= 0; }

 private:
  void moveToDisk();

  Use use_;
  const char* name_;
  int fd_ = -1;        // written through
  int readOnly_ = -1;  // for a temporary file: the same file, opened for reading only
  bool triedDisk_ = false;
};

}  // namespace intro
