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

#include "host/machine.h"
#include "host/module_file.h"
#include "runtime/run_error.h"
#include "terminal/byte_sink.h"

extern char** environ;

namespace intro {
namespace {

constexpr char kModuleArgv0[] = "MAIN.TBC";
constexpr char kImageName[] = "hand-over";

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

bool isScript(std::span<const std::uint8_t> code) {
  return code.size() >= 2 && code[0] == '#' && code[1] == '!';
}

// Puts the image on descriptor 3, open across exec, and keeps the code's descriptor off
// it. The code descriptor of a script stays open across exec, because the kernel hands
// the interpreter /dev/fd/N to read the script from.
void arrangeDescriptors(Descriptor& image, Descriptor& code) {
  if (code.get() == kHandOverFd) {
    const int flags = ::fcntl(code.get(), F_GETFD);
    const int cmd = (flags & FD_CLOEXEC) != 0 ? F_DUPFD_CLOEXEC : F_DUPFD;
    const int moved = ::fcntl(code.get(), cmd, kHandOverFd + 1);
    if (moved < 0) failModuleStart(errno);
    code.reset(moved);
  }
  if (image.get() == kHandOverFd) {
    if (::fcntl(kHandOverFd, F_SETFD, 0) != 0) failModuleStart(errno);
    return;
  }
  if (::dup2(image.get(), kHandOverFd) < 0) failModuleStart(errno);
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
}

std::uint64_t ExecModuleStarter::takeCode(InputFile& file, std::uint32_t size) {
  ModuleFile code(ModuleFile::Use::code, kModuleArgv0, size);
  const std::uint64_t taken = code.copyAt(file, size, 0);
  // The start of the code tells what it is; the rest stays in the kernel.
  std::uint8_t head[sizeof(Elf64_Ehdr)];
  const std::span<const std::uint8_t> start(head, code.readStart(head));
  startable_ = isStartableCode(start);
  script_ = isScript(start);
  if (codeFd_ >= 0) ::close(codeFd_);
  codeFd_ = code.finish();
  return taken;
}

std::uint64_t ExecModuleStarter::placeInImage(InputFile& file, std::uint32_t size,
                                              std::uint64_t at) {
  if (!image_) image_.emplace(ModuleFile::Use::image, kImageName, at + size);
  image_->reserve(at + size);
  return image_->copyAt(file, size, at);
}

void ExecModuleStarter::start(const ImageFrame& image) {
  Descriptor codeFd(codeFd_);
  codeFd_ = -1;
  if (codeFd.get() < 0) fail(err::kModuleNotFit);
  // Code for another system is refused only when it is to be started: a check-only run
  // plays the intro to its end with the module of a real magazine disk.
  if (!startable_) {
    if (mode_ == StartMode::checkOnly) return;
    fail(err::kModuleNotFit);
  }
  const std::uint64_t end =
      std::max<std::uint64_t>(image.tailAt + image.tail.size(), image.head.size());
  if (!image_) image_.emplace(ModuleFile::Use::image, kImageName, end);
  image_->reserve(end);
  image_->writeAt(image.head, 0);
  image_->writeAt(image.tail, image.tailAt);
  Descriptor imageFd(image_->finish());
  image_.reset();
  // The kernel hands a script's interpreter /dev/fd/N: that descriptor must outlive exec.
  if (script_ && ::fcntl(codeFd.get(), F_SETFD, 0) != 0) failModuleStart(errno);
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
