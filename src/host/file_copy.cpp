#include "host/file_copy.h"

#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <span>

#include "host/posix_file_system.h"
#include "runtime/run_error.h"
#include "terminal/byte_sink.h"

namespace intro {
namespace {

// The kernel's ways of copying between two files, tried in this order until it says it
// cannot for these two (another file system, a pipe, an old kernel).
enum class KernelCopy { copyFileRange, sendFile, none };

constexpr std::size_t kMaxKernelCopy = std::size_t{1} << 30;
constexpr std::size_t kCopyChunk = 64 * 1024;

bool cannotCopyThisWay(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

ssize_t copyInKernel(KernelCopy how, int from, int to, std::size_t count) {
  if (how == KernelCopy::copyFileRange) {
    return ::copy_file_range(from, nullptr, to, nullptr, count, 0);
  }
  return ::sendfile(to, from, nullptr, count);
}

// The memory file that cannot grow is a shortage; anything else is the source's fault.
[[noreturn]] void failCopy(int error) {
  if (error == ENOMEM || error == ENOSPC || error == EFBIG || error == EDQUOT) {
    fail(err::kOutOfMemory);
  }
  fail(errorNumberFor(ioFailureOfErrno(error), err::kOutOfMemory));
}

void writeAllOrFail(int to, std::span<const std::uint8_t> bytes) {
  if (const Result<void> written = writeAll(to, bytes); !written) {
    failCopy(written.failure().errnoValue != 0 ? written.failure().errnoValue : ENOSPC);
  }
}

// A file whose last piece was skipped ends at the offset, as if it had been written.
void extendToOffset(int fd) {
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  struct stat st {};
  if (end < 0 || ::fstat(fd, &st) != 0) failCopy(errno);
  if (st.st_size < end && ::ftruncate(fd, end) != 0) failCopy(errno);
}

}  // namespace

std::uint64_t copyIntoFile(int to, InputFile& from, std::uint64_t size) {
  std::uint64_t done = 0;
  const int in = descriptorOf(from);
  KernelCopy how = in >= 0 ? KernelCopy::copyFileRange : KernelCopy::none;
  while (done < size && how != KernelCopy::none) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kMaxKernelCopy));
    const ssize_t n = copyInKernel(how, in, to, want);
    if (n > 0) {
      done += static_cast<std::uint64_t>(n);
      continue;
    }
    // Some kernels answer 0 from copy_file_range where they cannot copy; sendfile's 0 is
    // the end of the file.
    if (n == 0 && how == KernelCopy::sendFile) return done;
    if (n < 0 && errno == EINTR) continue;
    // Nothing here waits for input: a pipe without data yet has ended.
    if (n < 0 && errno == EAGAIN) return done;
    if (n < 0 && !cannotCopyThisWay(errno)) failCopy(errno);
    how = how == KernelCopy::copyFileRange ? KernelCopy::sendFile : KernelCopy::none;
  }
  std::uint8_t chunk[kCopyChunk];
  bool endsInHole = false;
  while (done < size) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kCopyChunk));
    const InputFile::ReadResult r = from.read(std::span(chunk, want));
    if (r.failure) fail(errorNumberFor(r.failure, err::kOutOfMemory));
    if (r.bytes == 0) break;
    const std::span<const std::uint8_t> got(chunk, r.bytes);
    // The zeros an archive's module expands to (a bomb's above all) cost nothing.
    endsInHole = isAllZeros(got);
    if (endsInHole) {
      if (::lseek(to, static_cast<off_t>(r.bytes), SEEK_CUR) < 0) failCopy(errno);
    } else {
      writeAllOrFail(to, got);
    }
    done += r.bytes;
  }
  if (endsInHole) extendToOffset(to);
  return done;
}

bool isAllZeros(std::span<const std::uint8_t> bytes) {
  // Each byte equal to the one before and the first 0: one vectorised comparison.
  return bytes.empty() ||
         (bytes[0] == 0 && std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
}

}  // namespace intro
