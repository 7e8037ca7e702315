#include <fcntl.h>
#include <nettle/sha2.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "disk_source/file_digest.h"
#include "host/shared_library.h"

namespace intro {
namespace {

// nettle is loaded from the system's shared library when a digest is first asked for, so
// a run that lists nothing never loads it. Its names are macros for nettle_-prefixed
// functions; a pointer of each prefixed name here is what the calls below find.
decltype(&::nettle_sha256_init) nettle_sha256_init = nullptr;
decltype(&::nettle_sha256_update) nettle_sha256_update = nullptr;
decltype(&::nettle_sha256_digest) nettle_sha256_digest = nullptr;

// Loaded once; the answer, a failure too, stands for the rest of the run.
const Result<void>& nettleLibrary() {
  static const Result<void> loaded = []() -> Result<void> {
    const Result<SharedLibrary> library =
        SharedLibrary::open(INTRO_SHA256_SONAME, INTRO_SHA256_PACKAGE, "the SHA-256 needs nettle");
    if (!library) return library.failure();
    Result<void> bound = library->bind(nettle_sha256_init, "nettle_sha256_init");
    if (bound) bound = library->bind(nettle_sha256_update, "nettle_sha256_update");
    if (bound) bound = library->bind(nettle_sha256_digest, "nettle_sha256_digest");
    return bound;
  }();
  return loaded;
}

Failure notComputed(const Failure& why) {
  return Failure{"not computed: " + why.what};
}

std::string hexDigest(sha256_ctx& context) {
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t b : digest) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 15]);
  }
  return hex;
}

}  // namespace

Result<std::string> sha256Of(std::string_view bytes) {
  if (const Result<void>& library = nettleLibrary(); !library)
    return notComputed(library.failure());
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  return hexDigest(context);
}

Result<std::string> sha256OfFile(const std::string& path) {
  if (const Result<void>& library = nettleLibrary(); !library)
    return notComputed(library.failure());
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Failure::ofErrno(errno, path);
  sha256_ctx context;
  sha256_init(&context);
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return Failure::ofErrno(error, path);
    }
    if (n == 0) break;
    sha256_update(&context, static_cast<std::size_t>(n), chunk);
  }
  ::close(fd);
  return hexDigest(context);
}

}  // namespace intro
