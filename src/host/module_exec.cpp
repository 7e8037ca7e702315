#include "host/module_exec.h"

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "host/machine.h"
#include "runtime/run_error.h"
#include "terminal/byte_sink.h"

extern char** environ;

namespace intro {
namespace {

// Kernels from 6.3 on can make memory files non-executable by default; older ones refuse
// the flag, which is harmless to retry without.
#ifdef MFD_EXEC
constexpr unsigned kMfdExec = MFD_EXEC;
#else
constexpr unsigned kMfdExec = 0x0010U;
#endif

constexpr char kModuleArgv0[] = "MAIN.TBC";

#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
#elif defined(__arm__)
constexpr int kMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kMachine = EM_RISCV;
#else
constexpr int kMachine = -1;  // unknown here: exec decides
#endif

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// A shortage of memory or descriptors is error 7; anything else means this platform
// cannot start the module. This is where a platform failure becomes the model's.
[[noreturn]] void failFrom(const Failure& failure) {
  switch (failure.errnoValue) {
    case ENOMEM:
    case ENOSPC:
    case EFBIG:
    case EMFILE:
    case ENFILE:
      fail(err::kOutOfMemory);
    default:
      fail(err::kModuleNotFit);
  }
}

bool isScript(std::span<const std::uint8_t> code) {
  return code.size() >= 2 && code[0] == '#' && code[1] == '!';
}

// A memory file holding `bytes`, sealed so that nobody can change it any more, its
// offset back at 0.
Result<int> sealedMemoryFile(const char* name, unsigned flags,
                             std::span<const std::uint8_t> bytes) {
  int fd = ::memfd_create(name, flags | MFD_ALLOW_SEALING);
  if (fd < 0 && errno == EINVAL && (flags & kMfdExec) != 0) {
    fd = ::memfd_create(name, (flags & ~kMfdExec) | MFD_ALLOW_SEALING);
  }
  if (fd < 0) return Failure::ofErrno(errno, name);
  Descriptor owned(fd);
  if (Result<void> written = writeAll(fd, bytes); !written) return written.failure();
  constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
  if (::fcntl(fd, F_ADD_SEALS, kSeals) != 0) return Failure::ofErrno(errno, name);
  if (::lseek(fd, 0, SEEK_SET) != 0) return Failure::ofErrno(errno, name);
  return owned.release();
}

// The seals already refuse every write; a descriptor opened for reading only says so to
// the module as well. Where /proc is missing the sealed descriptor serves.
int readOnlyReopen(int fd) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int readOnly = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (readOnly < 0) return fd;
  ::close(fd);
  return readOnly;
}

// Puts the image on descriptor 3, open across exec, and keeps the code's descriptor off
// it. The code descriptor of a script stays open across exec, because the kernel hands
// the interpreter /dev/fd/N to read the script from.
Result<void> arrangeDescriptors(Descriptor& image, Descriptor& code) {
  if (code.get() == kHandOverFd) {
    const int flags = ::fcntl(code.get(), F_GETFD);
    const int cmd = (flags & FD_CLOEXEC) != 0 ? F_DUPFD_CLOEXEC : F_DUPFD;
    const int moved = ::fcntl(code.get(), cmd, kHandOverFd + 1);
    if (moved < 0) return Failure::ofErrno(errno, "moving the module's code");
    code.reset(moved);
  }
  if (image.get() == kHandOverFd) {
    if (::fcntl(kHandOverFd, F_SETFD, 0) != 0) {
      return Failure::ofErrno(errno, "keeping the hand-over image open");
    }
    return {};
  }
  if (::dup2(image.get(), kHandOverFd) < 0) {
    return Failure::ofErrno(errno, "placing the hand-over image");
  }
  image.reset(kHandOverFd);
  return {};
}

void execute(int codeFd) {
  char argv0[sizeof kModuleArgv0];
  std::memcpy(argv0, kModuleArgv0, sizeof kModuleArgv0);
  char* const argv[] = {argv0, nullptr};
  std::fflush(nullptr);
  // The intro ignores SIGPIPE for itself; the module starts with the default, as any
  // program would.
  struct sigaction oldPipe {};
  struct sigaction defaultPipe {};
  defaultPipe.sa_handler = SIG_DFL;
  sigemptyset(&defaultPipe.sa_mask);
  ::sigaction(SIGPIPE, &defaultPipe, &oldPipe);
  ::fexecve(codeFd, argv, environ);
  ::sigaction(SIGPIPE, &oldPipe, nullptr);
  fail(err::kModuleNotFit);
}

}  // namespace

bool isStartableCode(std::span<const std::uint8_t> code) {
  if (isScript(code)) return true;
  using ElfHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;
  if (code.size() < sizeof(ElfHeader)) return false;
  ElfHeader header;
  std::memcpy(&header, code.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return false;
  constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  constexpr unsigned char kData =
      __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  if (header.e_ident[EI_CLASS] != kClass || header.e_ident[EI_DATA] != kData) return false;
  if (header.e_type != ET_EXEC && header.e_type != ET_DYN) return false;
  return kMachine < 0 || header.e_machine == kMachine;
}

ModuleHost ExecModuleStarter::host() {
  const unsigned long long available = availableMemoryBytes();
  return ModuleHost{available == 0 ? std::numeric_limits<std::uint64_t>::max() : available, true};
}

TerminalHandBack ExecModuleStarter::terminalHandBack() {
  TerminalHandBack handBack;
  if (!session_) {
    handBack.headless = true;
    return handBack;
  }
  handBack.alternateScreen = true;
  handBack.cursorHidden = true;
  if (session_->hasSavedSettings()) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&session_->savedSettings());
    handBack.settings.assign(raw, raw + sizeof(termios));
  }
  return handBack;
}

void ExecModuleStarter::start(std::span<const std::uint8_t> code,
                              std::span<const std::uint8_t> image) {
  // Code for another system is refused only when it is to be started: a check-only run
  // plays the intro to its end with the module of a real magazine disk.
  if (!isStartableCode(code)) {
    if (mode_ == StartMode::checkOnly) return;
    fail(err::kModuleNotFit);
  }
  const Result<int> imageFile = sealedMemoryFile("hand-over", MFD_CLOEXEC, image);
  if (!imageFile) failFrom(imageFile.failure());
  Descriptor imageFd(readOnlyReopen(*imageFile));
  const unsigned codeFlags = kMfdExec | (isScript(code) ? 0U : MFD_CLOEXEC);
  const Result<int> codeFile = sealedMemoryFile(kModuleArgv0, codeFlags, code);
  if (!codeFile) failFrom(codeFile.failure());
  Descriptor codeFd(*codeFile);
  if (mode_ == StartMode::checkOnly) return;
  if (const Result<void> arranged = arrangeDescriptors(imageFd, codeFd); !arranged) {
    failFrom(arranged.failure());
  }
  execute(codeFd.get());
}

Result<std::vector<std::uint8_t>> readHandOverImage(int fd) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[64 * 1024];
  off_t offset = 0;
  // A pipe has no offsets; whatever it carries is read as it comes.
  bool sequential = false;
  for (;;) {
    const ssize_t n =
        sequential ? ::read(fd, chunk, sizeof chunk) : ::pread(fd, chunk, sizeof chunk, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == ESPIPE && offset == 0 && !sequential) {
      sequential = true;
      continue;
    }
    if (n < 0) return Failure::ofErrno(errno);
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), chunk, chunk + n);
    offset += n;
  }
}

std::optional<termios> startUpSettingsOf(const TerminalHandBack& handBack) {
  if (handBack.settings.size() != sizeof(termios)) return std::nullopt;
  termios settings{};
  std::memcpy(&settings, handBack.settings.data(), sizeof settings);
  return settings;
}

}  // namespace intro
