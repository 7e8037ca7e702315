#include "host/module_exec.h"

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>

#include "host/file_copy.h"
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

// The colour-depth codes of the hand-back are the position here plus one; 0 says nothing.
// Codes 1 to 5 as the first images had them; the eight colours came later.
constexpr ColorDepth kDepthCodes[] = {ColorDepth::none,      ColorDepth::monochrome,
                                      ColorDepth::ansi16,    ColorDepth::xterm256,
                                      ColorDepth::truecolor, ColorDepth::ansi8};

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
// cannot start the module.
[[noreturn]] void failFromErrno(int error) {
  switch (error) {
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

int memoryFile(const char* name, unsigned flags) {
  int fd = ::memfd_create(name, flags | MFD_ALLOW_SEALING);
  if (fd < 0 && errno == EINVAL && (flags & kMfdExec) != 0) {
    fd = ::memfd_create(name, (flags & ~kMfdExec) | MFD_ALLOW_SEALING);
  }
  if (fd < 0) failFromErrno(errno);
  return fd;
}

// Nobody can change the file any more; its offset is back at 0.
void seal(int fd) {
  constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
  if (::fcntl(fd, F_ADD_SEALS, kSeals) != 0) failFromErrno(errno);
  if (::lseek(fd, 0, SEEK_SET) != 0) failFromErrno(errno);
}

void writeAllOrFail(int fd, std::span<const std::uint8_t> bytes) {
  if (const Result<void> written = writeAll(fd, bytes); !written) {
    failFromErrno(written.failure().errnoValue != 0 ? written.failure().errnoValue : ENOSPC);
  }
}

void writeAllAt(int fd, std::span<const std::uint8_t> bytes, std::uint64_t at) {
  if (::lseek(fd, static_cast<off_t>(at), SEEK_SET) < 0) failFromErrno(errno);
  writeAllOrFail(fd, bytes);
}

constexpr char kImageName[] = "hand-over";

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
void arrangeDescriptors(Descriptor& image, Descriptor& code) {
  if (code.get() == kHandOverFd) {
    const int flags = ::fcntl(code.get(), F_GETFD);
    const int cmd = (flags & FD_CLOEXEC) != 0 ? F_DUPFD_CLOEXEC : F_DUPFD;
    const int moved = ::fcntl(code.get(), cmd, kHandOverFd + 1);
    if (moved < 0) failFromErrno(errno);
    code.reset(moved);
  }
  if (image.get() == kHandOverFd) {
    if (::fcntl(kHandOverFd, F_SETFD, 0) != 0) failFromErrno(errno);
    return;
  }
  if (::dup2(image.get(), kHandOverFd) < 0) failFromErrno(errno);
  image.reset(kHandOverFd);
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
  handBack.alternateScreen = caps_.controls.alternateScreen;
  handBack.cursorHidden = true;
  const auto* depth = std::find(std::begin(kDepthCodes), std::end(kDepthCodes), caps_.depth);
  handBack.colourDepth = static_cast<std::uint8_t>(depth - std::begin(kDepthCodes) + 1);
  handBack.backColourErase = caps_.backColorErase;
  handBack.synchronizedUpdate = caps_.synchronizedUpdate && caps_.controls.synchronizedUpdate;
  if (const Result<termios>& saved = session_->savedSettings()) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&*saved);
    handBack.settings.assign(raw, raw + sizeof(termios));
  }
  return handBack;
}

ExecModuleStarter::~ExecModuleStarter() {
  if (codeFd_ >= 0) ::close(codeFd_);
  if (imageFd_ >= 0) ::close(imageFd_);
}

std::uint64_t ExecModuleStarter::takeCode(InputFile& file, std::uint32_t size) {
  Descriptor code(memoryFile(kModuleArgv0, kMfdExec | MFD_CLOEXEC));
  const std::uint64_t taken = copyIntoFile(code.get(), file, size);
  // The start of the code tells what it is; the rest stays in the kernel.
  std::uint8_t head[sizeof(Elf64_Ehdr)];
  const ssize_t n = ::pread(code.get(), head, sizeof head, 0);
  if (n < 0) failFromErrno(errno);
  const std::span<const std::uint8_t> start(head, static_cast<std::size_t>(n));
  startable_ = isStartableCode(start);
  script_ = isScript(start);
  seal(code.get());
  if (codeFd_ >= 0) ::close(codeFd_);
  codeFd_ = code.release();
  return taken;
}

std::uint64_t ExecModuleStarter::placeInImage(InputFile& file, std::uint32_t size,
                                              std::uint64_t at) {
  if (imageFd_ < 0) imageFd_ = memoryFile(kImageName, MFD_CLOEXEC);
  if (::lseek(imageFd_, static_cast<off_t>(at), SEEK_SET) < 0) failFromErrno(errno);
  return copyIntoFile(imageFd_, file, size);
}

void ExecModuleStarter::start(const ImageFrame& image) {
  Descriptor codeFd(codeFd_);
  codeFd_ = -1;
  Descriptor imageFd(imageFd_);
  imageFd_ = -1;
  if (codeFd.get() < 0) fail(err::kModuleNotFit);
  // Code for another system is refused only when it is to be started: a check-only run
  // plays the intro to its end with the module of a real magazine disk.
  if (!startable_) {
    if (mode_ == StartMode::checkOnly) return;
    fail(err::kModuleNotFit);
  }
  if (imageFd.get() < 0) imageFd.reset(memoryFile(kImageName, MFD_CLOEXEC));
  writeAllAt(imageFd.get(), image.head, 0);
  writeAllAt(imageFd.get(), image.tail, image.tailAt);
  seal(imageFd.get());
  imageFd.reset(readOnlyReopen(imageFd.release()));
  // The kernel hands a script's interpreter /dev/fd/N: that descriptor must outlive exec.
  if (script_ && ::fcntl(codeFd.get(), F_SETFD, 0) != 0) failFromErrno(errno);
  if (mode_ == StartMode::checkOnly) return;
  if (ready_ && !ready_()) return;
  arrangeDescriptors(imageFd, codeFd);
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

std::optional<TerminalCaps> drawingCapsOf(const TerminalHandBack& handBack) {
  if (handBack.colourDepth == 0 || handBack.colourDepth > std::size(kDepthCodes)) {
    return std::nullopt;
  }
  TerminalCaps caps;
  caps.depth = kDepthCodes[handBack.colourDepth - 1];
  caps.backColorErase = handBack.backColourErase;
  caps.synchronizedUpdate = handBack.synchronizedUpdate;
  return caps;
}

}  // namespace intro
