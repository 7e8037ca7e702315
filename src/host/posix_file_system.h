#pragma once
// Files of the current directory through POSIX. DOS names ignore case but the disks get
// copied onto case-sensitive file systems, so a name that does not exist exactly is
// looked up among the directory's entries ignoring ASCII case; of several such entries
// the one whose name sorts first byte by byte is used, so the choice never depends on
// the order in which the directory lists them.
//
// Nothing here waits for input: a FIFO or a device is read as what it holds at that
// moment (a FIFO without a writer, or whose writer has written nothing yet, reads as
// empty). A directory and a terminal are refused as access denied; a terminal because
// it is the keyboard, which the program never reads.

#include <optional>
#include <string>

#include "runtime/file_system.h"

namespace intro {

// The failure that an errno value stands for, in the terms of the original system:
// ENOENT 2 (file not found), ENOTDIR/ENAMETOOLONG/ELOOP 3 (path not found),
// EMFILE/ENFILE 4 (too many open files), EACCES/EPERM/EISDIR/ETXTBSY/EROFS 5 (access
// denied), ENOMEM a memory shortage; EIO a read fault (critical 11); ENXIO/ENODEV/
// ENOMEDIUM a drive that is not ready (critical 2); anything else a general failure
// (os 31).
IoFailure ioFailureOfErrno(int error);

// The entry of `directory` whose name equals `name` ignoring ASCII case (see above), or
// nothing.
std::optional<std::string> findIgnoringCase(const std::string& directory, const std::string& name);

// The descriptor behind a file that PosixFileSystem opened, for work the kernel can do on
// it directly; -1 for any other file.
int descriptorOf(const InputFile& file);

class PosixFileSystem final : public FileSystem {
 public:
  OpenResult openForReading(std::string_view name) override;
};

}  // namespace intro
