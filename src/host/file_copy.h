#pragma once
// Copying part of a file into another without holding the bytes in this process.

#include <cstdint>
#include <span>

#include "runtime/file_system.h"

namespace intro {

// Copies the next `size` bytes of `from` to `to` at its offset, inside the kernel where
// it can (copy_file_range, else sendfile, for a file PosixFileSystem opened), else through
// a bounded buffer, so that no copy of the bytes is ever held in this process. Through the
// buffer a piece of zeros is skipped, not written, so `to` must read zeros where nothing
// was written to it (a new file): it becomes a hole, which takes no room. `from` is left
// just after the bytes. Returns the bytes copied, fewer than `size` only where `from`
// ends. Raises ServiceFailure 7 when `to` has no room, the error number of a read
// failure otherwise.
std::uint64_t copyIntoFile(int to, InputFile& from, std::uint64_t size);

// Whether every byte of `bytes` is 0.
bool isAllZeros(std::span<const std::uint8_t> bytes);

}  // namespace intro
